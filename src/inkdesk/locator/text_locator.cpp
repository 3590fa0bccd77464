/*
 * Holds one open PDF and the settings of a keyword search, and runs that search page by page. The
 * setters check what can be judged without a document; `get_text_pos` checks the page range, since
 * that needs the page count. It then displays pages on a device that feeds their text to the
 * search, until the range ends or the search is done.
 */
#include "locator/text_locator.h"

#include <PDFDoc.h>

#include "keyword_search.h"
#include "platform/text.h"
#include "text_encoding.h"
#include "text_output_dev.h"

namespace {

constexpr size_t kMaxFileNameBytes = 1024;
constexpr double kPointsPerInch = 72;

std::unique_ptr<PDFDoc> open_document(std::string_view data) {
    // Long input, or input that starts with '%', is taken as the PDF's content, the rest as a
    // path. `MemStream` reads the caller's bytes in place, so they must outlive the document.
    if (data.size() > kMaxFileNameBytes || data.starts_with('%'))
        return std::make_unique<PDFDoc>(new MemStream(data.data(), 0, std::ssize(data), Object(objNull)));
    return std::make_unique<PDFDoc>(std::make_unique<GooString>(platform::native_path(data)));
}

}  // namespace

TextLocator::TextLocator() = default;
TextLocator::~TextLocator() = default;

LocatorCode TextLocator::open_pdf(std::string_view data) {
    if (!locator::has_global_params())
        return kLocatorNoGlobalParams;
    // The old document goes first, so after a failed open `get_text_pos` reports that there is
    // none.
    m_document.reset();
    auto document = open_document(data);
    if (!document->isOk())
        return kLocatorOpenFailed;
    if (!document->okToCopy())
        return kLocatorCopyForbidden;
    m_document = std::move(document);
    return kLocatorOk;
}

LocatorCode TextLocator::set_search_page_range(int first, int last) {
    if (first == 0)
        return kLocatorFirstPageZero;
    m_first_page = first;
    m_last_page = last;
    return kLocatorOk;
}

LocatorCode TextLocator::set_search_index(int index) {
    if (index > kMaxHits)
        return kLocatorIndexTooLarge;
    if (index < 0)
        return kLocatorIndexNegative;
    m_index = index;
    return kLocatorOk;
}

LocatorCode TextLocator::set_search_text(std::string_view gbk) {
    if (gbk.empty())
        return kLocatorKeywordEmpty;
    if (gbk.size() > kMaxKeywordBytes)
        return kLocatorKeywordTooLong;
    m_keyword = gbk;
    return kLocatorOk;
}

LocatorCode TextLocator::get_text_pos(TextPosResult& result) {
    result.clear();
    if (!locator::has_global_params())
        return kLocatorNoGlobalParams;
    if (!m_document)
        return kLocatorNoDocument;

    const int page_count = m_document->getNumPages();
    // The sign of the first page sets the direction. In ten pages, first -1 and last -3 visit 10,
    // 9, 8. Widening before `abs` keeps the smallest int from overflowing.
    const int64_t start = std::abs(int64_t{m_first_page});
    const int64_t end = m_last_page == 0 ? page_count : std::abs(int64_t{m_last_page});
    if (start > page_count)
        return kLocatorFirstPageTooLarge;
    if (end > page_count)
        return kLocatorLastPageTooLarge;
    if (start > end)
        return kLocatorPagesReversed;

    const bool forward = m_first_page > 0;
    locator::KeywordSearch search(m_keyword, forward, m_index == 0 ? kMaxHits : m_index);
    locator::TextOutputDev device(search);
    for (auto step = static_cast<int>(start); step <= end && !search.done(); ++step)
        m_document->displayPage(&device, forward ? step : page_count - step + 1, kPointsPerInch, kPointsPerInch,
                                /*rotate=*/0, /*useMediaBox=*/false, /*crop=*/true, /*printing=*/false);

    if (search.hits().empty())
        return search.met_broken_occurrence() ? kLocatorOnlyAcrossLines : kLocatorNotFound;
    // The hits found so far are not handed over here: `result` stays empty, as it was cleared at
    // the start.
    if (m_index != 0 && !search.done())
        return kLocatorTooFewHits;
    result = search.hits();
    return kLocatorOk;
}
