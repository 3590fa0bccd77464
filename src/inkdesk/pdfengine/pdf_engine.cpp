#include "pdfengine/pdf_engine.h"

#include <algorithm>

#include "common/log.h"
#include "common/utilities.h"
#include "form_values.h"
#include "platform/text.h"
#include "recorded_page.h"
#include "text_links.h"

using pdf_library::attempt;
using pdf_library::Owned;

struct PDFEngine::Document {
    Bytes content;
    Owned<pdf_document, pdf_drop_document> pdf;
    Owned<fz_outline, fz_drop_outline> outline;
};

namespace {

constexpr int kMaxOutlineDepth = 64;

/// For the older ciphers the library turns a password into PDFDocEncoding. This is the text that it turns into `bytes`.
std::string spelt_in_pdf_encoding(std::string_view bytes) {
    std::u16string text;
    for (const unsigned char byte : bytes)
        text += static_cast<char16_t>(fz_unicode_from_pdf_doc_encoding[byte]);
    return platform::from_utf16(text);
}

bool accepts_password(pdf_document* pdf, const std::string& password) {
    const std::string gbk = platform::to_gbk(password);
    for (const std::string& form : {password, spelt_in_pdf_encoding(password), gbk, spelt_in_pdf_encoding(gbk)}) {
        bool accepted = false;
        attempt([&](fz_context* context) { accepted = pdf_authenticate_password(context, pdf, form.c_str()); });
        if (accepted)
            return true;
    }
    return false;
}

bool unlock(pdf_document* pdf, IInputPassword* prompt) {
    bool locked = true;
    if (!attempt([&](fz_context* context) { locked = pdf_needs_password(context, pdf); }))
        return false;
    while (locked) {
        const auto password = prompt ? prompt->Ask() : std::nullopt;
        if (!password)
            return false;
        locked = !accepts_password(pdf, *password);
    }
    return true;
}

std::vector<PdfPageInfo> read_page_table(pdf_document* pdf) {
    int count = 0;
    // Every page is an object, whatever the tree says.
    attempt([&](fz_context* context) { count = std::min(pdf_count_pages(context, pdf), pdf_xref_len(context, pdf)); });
    std::vector<PdfPageInfo> pages;
    for (int page = 1; page <= count; ++page)
        pages.push_back(read_page_info(pdf, page));
    return pages;
}

void add_outline(ITocTree& tree, ITocTree::Handle parent, const fz_outline* entry, int depth) {
    for (; entry && depth < kMaxOutlineDepth; entry = entry->next) {
        const TocItem item{entry->title ? entry->title : "", {{}, entry->uri ? entry->uri : ""}};
        const ITocTree::Handle handle = tree.AddItem(parent, item);
        if (!handle)
            return;
        add_outline(tree, handle, entry->down, depth + 1);
    }
}

/// Files have no "hidden" attribute here. File managers hide the names that a folder's ".hidden" lists.
bool hide(const platform::Path& file) {
    const platform::Path list = file.parent_path() / ".hidden";
    const std::string name = file.filename();
    std::string names = read_whole_file(list);
    if (!names.empty() && !names.ends_with('\n'))
        names += '\n';
    if (("\n" + names).find("\n" + name + "\n") != std::string::npos)
        return true;
    return platform::file_exists(file) && platform::replace_file(list, names + name + "\n");
}

}  // namespace

PDFEngine::PDFEngine(bool hide_file) : m_hide_file(hide_file) {}

PDFEngine::~PDFEngine() {
    unload();
}

bool PDFEngine::open(const platform::Path& path, IInputPassword* prompt) {
    if (path.empty())
        return false;
    unload();
    m_path = path;
    m_document = std::make_unique<Document>();
    if (load(prompt))
        return true;
    m_document.reset();
    return false;
}

std::string PDFEngine::title() const {
    constexpr int kMaxTitleSize = 1024;
    std::string title;
    if (m_document) {
        attempt([&](fz_context* context) {
            char text[kMaxTitleSize] = {};
            if (fz_lookup_metadata(context, &m_document->pdf->super, FZ_META_INFO_TITLE, text, sizeof text) > 0)
                title = text;
        });
    }
    return title;
}

bool PDFEngine::load(IInputPassword* prompt) {
    Document& document = *m_document;
    auto content = platform::read_file(m_path);
    if (!content) {
        const int error = errno;
        QZ_LOG(kError) << "open file error : err = " << error << ", file = " << m_path;
        return false;
    }
    document.content = std::move(*content);

    Owned<fz_stream, fz_drop_stream> stream;
    const bool parsed = attempt([&](fz_context* context) {
        stream.reset(fz_open_memory(context, document.content.data(), document.content.size()));
        document.pdf.reset(pdf_open_document_with_stream(context, stream.get()));
    });
    if (!parsed || !unlock(document.pdf.get(), prompt))
        return false;

    // The library repairs almost any bytes into a document without pages. That is a damaged file, not an empty one.
    std::vector<PdfPageInfo> pages = read_page_table(document.pdf.get());
    if (std::ranges::none_of(pages, &PdfPageInfo::has_size))
        return false;
    m_pages = std::move(pages);
    draw_fields_from_values(document.pdf.get());
    attempt([&](fz_context* context) { document.outline.reset(fz_load_outline(context, &document.pdf->super)); });
    return true;
}

void PDFEngine::unload() {
    if (!m_document)
        return;
    QZ_LOG(kInfo) << "Unload pdf engine";
    m_links.clear();
    m_pages.clear();
    m_document.reset();
    if (m_hide_file && !hide(m_path)) {
        const std::string error = get_error_text();
        QZ_LOG(kError) << "error = " << error;
    }
}

PdfPageInfo PDFEngine::get_page_info(int page) const {
    return page >= 1 && page <= page_count() ? m_pages[page - 1] : PdfPageInfo{};
}

QImage PDFEngine::render_page(int page, int width, int rotation, const std::stop_token& stop) {
    const PdfPageInfo info = get_page_info(page);
    if (!info.has_size() || width <= 0)
        return {};
    fz_cookie cookie = {};
    const std::stop_callback on_stop(stop, [&cookie] { cookie.abort = 1; });

    const PdfLibraryLock lock;
    const RecordedPage recorded(m_document->pdf.get(), page, info, &cookie);
    if (!recorded)
        return {};
    if (!has_links(page)) {
        std::vector<PdfLink> links = recorded.link_annotations();
        if (const auto text = recorded.extract_page_text(U" "))
            add_text_links(*text, links);
        const std::lock_guard links_lock(m_links_lock);
        m_links[page] = std::move(links);
    }
    const QImage image = recorded.draw(width, rotation);
    return stop.stop_requested() ? QImage() : image;
}

std::optional<ExtractedText> PDFEngine::get_page_text(int page, std::u32string_view separator) const {
    const PdfPageInfo info = get_page_info(page);
    if (!info.has_size())
        return std::nullopt;
    const PdfLibraryLock lock;
    const RecordedPage recorded(m_document->pdf.get(), page, info);
    return recorded ? recorded.extract_page_text(separator) : std::nullopt;
}

bool PDFEngine::has_links(int page) const {
    const std::lock_guard lock(m_links_lock);
    return m_links.contains(page);
}

std::vector<PdfLink> PDFEngine::get_page_links(int page) const {
    const std::lock_guard lock(m_links_lock);
    const auto found = m_links.find(page);
    return found == m_links.end() ? std::vector<PdfLink>() : found->second;
}

bool PDFEngine::has_outline() const {
    return m_document && m_document->outline;
}

void PDFEngine::fill_toc(ITocTree& tree) const {
    if (m_document)
        add_outline(tree, ITocTree::kRoot, m_document->outline.get(), 0);
}

LinkKind PDFEngine::get_link_kind(const PdfLink& link) {
    if (link.destination.starts_with('#'))
        return LinkKind::kGoTo;
    // "file:" is how the library spells a link that launches a program or opens another document.
    return link.destination.empty() || link.destination.starts_with("file:") ? LinkKind::kOther : LinkKind::kUri;
}

int PDFEngine::get_link_page(const PdfLink& link) const {
    if (!m_document || get_link_kind(link) != LinkKind::kGoTo)
        return 0;
    int index = -1;
    attempt([&](fz_context* context) {
        index = pdf_resolve_link(context, m_document->pdf.get(), link.destination.c_str(), nullptr, nullptr);
    });
    return index >= 0 && index < page_count() ? index + 1 : 0;
}

std::optional<std::string> PDFEngine::get_link_uri(const PdfLink& link) {
    return get_link_kind(link) == LinkKind::kUri ? std::optional(link.destination) : std::nullopt;
}
