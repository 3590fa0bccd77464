/*
 * Finds a keyword in the document by two methods, the locator and the engine's page text, and
 * returns the hits in one coordinate space. search_text checks the keyword, then tries the
 * preferred method and falls back on the other. open_for_search must have succeeded first, since
 * the locator works on the file opened there.
 */
#include "docview/text_searcher.h"

#include <QString>

#include "common/log.h"
#include "pdfengine/page_transform.h"
#include "pdfengine/pdf_engine.h"
#include "platform/text.h"

namespace {

SignFieldInfo hit_at(int page, const PageBox& box) {
    return {.SignPage = page,
            .SigLeft = truncated(box.left),
            .SigBottom = truncated(box.bottom),
            .SigWidth = truncated(box.width()),
            .SigHeight = truncated(box.height())};
}

/// From page space to the locator's.
PageBox as_shown(const PdfPageInfo& page, const PageBox& box) {
    // The transform measures downwards from the top, while hits are measured upwards from the
    // bottom of the shown page, so top and bottom are both taken from the height.
    const PageTransform transform(page, 0, 1);
    const QRectF shown = transform.map(box);
    const double height = transform.map(page.box()).height();
    return {static_cast<float>(shown.left()), static_cast<float>(height - shown.bottom()),
            static_cast<float>(shown.right()), static_cast<float>(height - shown.top())};
}

}  // namespace

MHQTextSearcher::MHQTextSearcher(const PDFEngine& engine, bool locator_first)
    : m_engine(engine), m_locator_first(locator_first) {}

bool MHQTextSearcher::open_for_search() {
    // A relative name could start with "%" and be taken for the document itself.
    std::error_code ignored;
    const int code = m_locator.open_pdf(std::filesystem::absolute(m_engine.path(), ignored).native());
    if (code != kLocatorOk)
        QZ_LOG(kInfo) << "open_pdf failed, rv = " << code;
    return code == kLocatorOk;
}

std::optional<MHQTextSearcher::Hits> MHQTextSearcher::search_text(const std::string& keyword, int index) {
    // The limit counts GBK bytes and not characters, and holds for both methods.
    if (platform::to_gbk(keyword).size() > TextLocator::kMaxKeywordBytes) {
        QZ_LOG(kError) << "search text length exceeds max length:32 bytes";
        return std::nullopt;
    }
    if (keyword.empty()) {
        QZ_LOG(kError) << "search text is empty";
        return std::nullopt;
    }
    QZ_LOG(kInfo) << "search text = " << keyword;
    if (index == kUnset)
        index = 1;
    for (const bool by_locator : {m_locator_first, !m_locator_first}) {
        if (auto hits = by_locator ? search_by_locator(keyword, index) : search_by_page_text(keyword, index)) {
            QZ_LOG(kOk) << "search text ok by method " << (by_locator ? 1 : 2);
            return hits;
        }
    }
    QZ_LOG(kError) << "not find the keyword:" << keyword;
    return std::nullopt;
}

std::optional<MHQTextSearcher::Hits> MHQTextSearcher::search_by_locator(const std::string& keyword, int index) {
    // Neither of these can fail: the first page is not 0, and the keyword's length has been checked.
    m_locator.set_search_page_range(index >= 0 ? 1 : -1, 0);
    m_locator.set_search_text(platform::to_gbk(keyword));
    if (const int code = m_locator.set_search_index(std::abs(index))) {
        QZ_LOG(kError) << "set_search_index failed, rv = " << code;
        return std::nullopt;
    }
    TextPosResult found;
    if (const int code = m_locator.get_text_pos(found)) {
        QZ_LOG(kInfo) << "get_text_pos failed, rv = " << code;
        return std::nullopt;
    }
    Hits hits;
    for (const TextHit& hit : found)
        hits.push_back(hit_at(hit.page, {hit.left, hit.bottom, hit.right, hit.top}));
    // Index 0 keeps the whole list; otherwise only its last entry is wanted.
    return index == 0 ? hits : Hits{hits.back()};
}

std::optional<MHQTextSearcher::Hits> MHQTextSearcher::search_by_page_text(const std::string& keyword, int index) const {
    const std::u32string wanted = QString::fromStdString(keyword).toStdU32String();
    Hits hits;
    QZ_LOG(kInfo) << "page count = " << m_engine.page_count();
    for (int page = 1; page <= m_engine.page_count() && !wanted.empty(); ++page) {
        QZ_LOG(kInfo) << "begine to search page " << page;
        search_page_text(page, wanted, hits);
    }
    if (index == 0)
        return hits;
    // With 5 hits, index 2 gives the second and -1 the fifth, while 6 or -6 finds nothing. Index 0
    // has already returned the list above, even if it is empty.
    if (std::abs(index) > std::ssize(hits))
        return std::nullopt;
    return Hits{hits[index > 0 ? index - 1 : std::ssize(hits) + index]};
}

void MHQTextSearcher::search_page_text(int page, std::u32string_view keyword, Hits& hits) const {
    const auto content = m_engine.get_page_text(page, U"\r\n");
    if (!content)
        return;
    const PdfPageInfo info = m_engine.get_page_info(page);
    // Moving on by one character also finds overlapping matches: "aa" occurs twice in "aaa". The
    // keyword must not be empty, or the index of its last character below would wrap around; the
    // caller sees to that.
    for (size_t at = 0; (at = content->text.find(keyword, at)) != std::u32string::npos; ++at) {
        PageBox box = as_shown(info, content->boxes[at]).widened();
        // Left, top and bottom come from the first character and only the right edge from the
        // last, so the hit is as high as its first character.
        box.right = as_shown(info, content->boxes[at + keyword.size() - 1]).widened().right;
        hits.push_back(hit_at(page, box));
    }
}
