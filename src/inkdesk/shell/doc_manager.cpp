/*
 * Decides what a path may open, builds the document with its views, and keeps each pair in m_open
 * until it is closed. OpenDocument makes the checks: it reuses a tab that is already open, sends
 * web addresses to create_web_document and PDF files to CreateDocument. Both builders end in
 * add_tab, which stores the pair and shows its page. The lookups by path, page or request share
 * find and hand out plain pointers, which are valid until close removes the pair.
 */
#include "doc_manager.h"

#include <algorithm>

#include "common/app_folders.h"
#include "common/utilities.h"
#include "docview/vview_pdf_container.h"
#include "docview/vview_pdf_ctx.h"
#include "docview/vview_pdf_page_thumb.h"
#include "framework/icons.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "side_pages.h"
#include "signing/page_signing.h"
#include "tab_host.h"
#include "vdoc_pdf.h"
#include "web_view.h"

namespace {

// Equal text settles web addresses and files that no longer exist. Otherwise equivalent recognises
// two spellings of one file; with an error code it answers false for a missing file instead of
// throwing.
bool names_same_document(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

/// The sidebar owns them.
std::vector<MHQDocView*> add_side_pages(VDocPdf& document, MHQDocView& container) {
    if (container.config().HideLeftPane)
        return {};
    MHQMainFrame& frame = container.frame();
    QWidget* sidebar = container.GetChildView(ViewKind::kSidePage);
    std::vector<MHQDocView*> pages{new VViewPdfOutline(document, document.engine(), frame, sidebar),
                                   new VViewPdfPageThumb(document, document.engine(), frame, sidebar),
                                   new VViewCommHelp(document, frame, sidebar)};
    for (MHQDocView* page : pages)
        container.AddChildView(ViewKind::kSidePage, *page);
    return pages;
}

/// A page that sends a document's content, not its path, has the browser control write it to a temporary file of a
/// made-up name, such as "MHQInterface82B5FE36048E.pdf". The tab shows the document's own title, or else the id that
/// the request gives it.
std::optional<std::string> requested_title(VDocPdf& document) {
    std::error_code error;
    // Both signs are required, the prefix and the temporary folder, so a user's own file with a
    // similar name elsewhere keeps its title.
    if (!document.GetTitle().starts_with(kSentPdfPrefix) ||
        !std::filesystem::equivalent(platform::Path(document.GetPath()).parent_path(), platform::temp_folder(), error))
        return std::nullopt;
    if (std::string title = document.engine().title(); !title.empty())
        return title;
    const std::string& id = document.request().param.DocID;
    return id.empty() ? std::nullopt : std::optional(id);
}

}  // namespace

DocType DocManager::GetDocType(const std::string& path) {
    const std::string lower = platform::ascii_lower(path);
    if (lower.starts_with("http://") || lower.starts_with("file:///"))
        return DocType::kWeb;
    if (lower.ends_with(".pdf"))
        return DocType::kPdf;
    return lower.ends_with(".txt") ? DocType::kText : DocType::kUnknown;
}

// A null result does not always mean failure: it is also returned for an empty path and when the
// document was already open and its tab has been brought forward.
MHQDocument* DocManager::OpenDocument(const std::string& path, std::shared_ptr<SignRequest> request, Mark mark) {
    if (path.empty() || activate(path))
        return nullptr;
    const DocType type = GetDocType(path);
    if (type == DocType::kWeb)
        return create_web_document(path, std::move(request), false);

    MessageBoxHelper& messages = m_frame.context().messages;
    // The size limit applies to documents without a mark; a marked one opens at any size. A file
    // of exactly kSizeLimit bytes is refused.
    if (type != DocType::kPdf)
        messages.show_message_level3("只能打开PDF文件：\r\n" + path);
    else if (mark == Mark::kNone && get_file_size(path) >= kSizeLimit)
        messages.show_message_level3("文件太大，只能打开小于10M的文件：\r\n" + path);
    else
        return CreateDocument(path, std::move(request), mark);
    return nullptr;
}

// Makes none of OpenDocument's checks for type, size or an open tab. The document must open before
// any view is built on it; a failure leaves m_open and the tabs untouched.
MHQDocument* DocManager::CreateDocument(const std::string& path, std::shared_ptr<SignRequest> request, Mark mark) {
    auto document = std::make_unique<VDocPdf>(std::move(request), m_frame.context());
    if (!document->Open(path)) {
        // When the password was withheld, the file is neither missing nor damaged, so this message
        // would be wrong.
        if (!document->password_withheld())
            m_frame.context().messages.show_message_level4("无法打开文件，它可能不存在或已损坏：\r\n" + path);
        return nullptr;
    }
    document->on_page_changed = on_page_changed;

    auto owned_container = std::make_unique<VViewPdfContainer>(*document, document->engine(), m_frame, &m_tabs);
    MHQDocView& container = *owned_container;
    auto* page_view =
        new VViewPdfCtx(*document, document->engine(), m_frame, container.GetChildView(ViewKind::kContent));
    page_view->set_signing(make_page_signing(*page_view));
    container.AddChildView(ViewKind::kContent, *page_view);
    const std::vector<MHQDocView*> side_pages = add_side_pages(*document, container);

    // Worked out now because the move into add_tab leaves the local pointer empty.
    const std::optional<std::string> title = requested_title(*document);
    MHQDocument* opened = add_tab(std::move(document), std::move(owned_container), "document");
    // add_tab has just appended the new pair, so back() is this document's.
    if (title)
        m_tabs.set_title(m_open.back().page, *title);
    for (MHQDocView* page : side_pages)
        page->Activate();
    page_view->Activate();
    // A marked document is verified as "signed" and gets no sign fields set up; an unmarked one
    // passes an empty text and does.
    page_view->verify_document(path, mark == Mark::kNone ? "" : "signed");
    if (mark == Mark::kNone)
        page_view->init_sign_fields();
    return opened;
}

void DocManager::open_start_page() {
    if (const std::string address = start_page_address(); !activate(address))
        create_web_document(address, std::make_shared<SignRequest>(m_frame.context().config), true);
}

MHQDocument* DocManager::create_web_document(const std::string& address, std::shared_ptr<SignRequest> request,
                                             bool trusted) {
    auto document = std::make_unique<VDocWeb>(std::move(request));
    document->Open(address);
    HtmlViewEvents events;
    // The captured pointer is compared, never followed. A title that arrives before the pair is
    // stored or after it is closed finds no match and changes nothing.
    events.title_changed = [this, titled = document.get()](const QString& title) {
        for (const OpenPair& pair : m_open) {
            if (pair.document.get() == titled)
                m_tabs.set_title(pair.page, title.toStdString());
        }
    };
    // Only the start page gets a request handler, so an ordinary web page cannot ask for the
    // open-file action through it.
    if (trusted) {
        events.request = [this](const QString& name) {
            if (name == "open-file")
                on_start_page_open_file();
        };
    }
    auto view = std::make_unique<VViewWeb>(*document, m_frame, std::move(events), &m_tabs);
    return add_tab(std::move(document), std::move(view), trusted ? "home" : "web");
}

MHQDocument* DocManager::add_tab(std::unique_ptr<MHQDocument> document, std::unique_ptr<MHQDocView> view,
                                 const char* icon) {
    // Fetched before the view is moved into the pair, whose page member is what the lookups and
    // tab calls use.
    QWidget* page = view->window_widget();
    const OpenPair& pair = m_open.emplace_back(OpenPair{std::move(document), std::move(view), page});
    m_tabs.add_page(page, pair.view->Describe().text, pair.document->GetPath(), reader_icon(icon));
    pair.view->Activate();
    return pair.document.get();
}

// Brings forward the first tab that shows this path; false tells the caller that it still has to
// open one.
bool DocManager::activate(const std::string& path) {
    for (const OpenPair& pair : m_open) {
        if (names_same_document(pair.document->GetPath(), path)) {
            m_tabs.activate(pair.page);
            return true;
        }
    }
    return false;
}

void DocManager::close(const MHQDocument* document) {
    // The pointer serves for comparison alone, so null or a document that is already closed ends
    // in the early return.
    const auto found = std::find_if(m_open.begin(), m_open.end(),
                                    [document](const OpenPair& pair) { return pair.document.get() == document; });
    if (found == m_open.end())
        return;
    // The pair leaves the list before anything is torn down, so a lookup made meanwhile cannot
    // find a half-closed document.
    OpenPair pair = std::move(*found);
    m_open.erase(found);
    // The views go first: their workers render from the document.
    pair.view.reset();
    pair.document->Close();
}

void DocManager::release_view_list() {
    // Each pass removes the front pair, so the loop ends; iterating over m_open would break, as
    // close erases from it.
    while (!m_open.empty())
        close(m_open.front().document.get());
}

// The first match in opening order wins; null means that none fits.
MHQDocument* DocManager::find(const std::function<bool(const OpenPair&)>& wanted) const {
    const auto found = std::find_if(m_open.begin(), m_open.end(), wanted);
    return found == m_open.end() ? nullptr : found->document.get();
}

MHQDocument* DocManager::active_document() const {
    return document_in(m_tabs.active_page());
}

MHQDocument* DocManager::document_at(const std::string& path) const {
    return find([&](const OpenPair& pair) { return names_same_document(pair.document->GetPath(), path); });
}

MHQDocument* DocManager::document_in(const QWidget* page) const {
    return find([&](const OpenPair& pair) { return pair.page == page; });
}

MHQDocument* DocManager::document_of(const SignRequest* request) const {
    // Compares addresses, so another request with equal contents does not match.
    return find([&](const OpenPair& pair) { return &pair.document->request() == request; });
}

bool DocManager::has_unsigned_fields() const {
    // One open document with a non-empty sign_fields list is enough.
    return find([](const OpenPair& pair) { return !pair.document->request().sign_fields.empty(); }) != nullptr;
}
