#pragma once

#include <memory>
#include <vector>

#include "framework/doc_view.h"

class TabHost;

/// Owns the open documents, and makes and ends their views.
class DocManager {
public:
    /// A signed copy is shown without the report on its signatures, and keeps the sign fields that are left.
    enum class Mark { kNone, kSignedCopy };

    /// Files of this size or more are refused.
    static constexpr int64_t kSizeLimit = 10'000'000;

    DocManager(MHQMainFrame& frame, TabHost& tabs) : m_frame(frame), m_tabs(tabs) {}
    ~DocManager() { release_view_list(); }

    static DocType GetDocType(const std::string& path);

    /// Opens a PDF or a web address in a new tab. Null when it is open already, in which case its tab is activated,
    /// and when it cannot be opened, in which case the user has been told.
    MHQDocument* OpenDocument(const std::string& path, std::shared_ptr<SignRequest> request, Mark mark = Mark::kNone);

    /// The one web page that may ask the reader for something.
    void open_start_page();

    /// Null is ignored.
    void close(const MHQDocument* document);
    void release_view_list();

    // Each of these gives null when there is no such document.
    MHQDocument* active_document() const;
    MHQDocument* document_at(const std::string& path) const;
    MHQDocument* document_in(const QWidget* page) const;
    MHQDocument* document_of(const SignRequest* request) const;

    bool has_unsigned_fields() const;

    std::function<void()> on_page_changed;
    std::function<void()> on_start_page_open_file;

private:
    struct OpenPair {
        std::unique_ptr<MHQDocument> document;
        std::unique_ptr<MHQDocView> view;
        QWidget* page;
    };

    MHQDocument* CreateDocument(const std::string& path, std::shared_ptr<SignRequest> request, Mark mark);
    MHQDocument* create_web_document(const std::string& address, std::shared_ptr<SignRequest> request, bool trusted);
    MHQDocument* add_tab(std::unique_ptr<MHQDocument> document, std::unique_ptr<MHQDocView> view, const char* icon);
    bool activate(const std::string& path);
    MHQDocument* find(const std::function<bool(const OpenPair&)>& wanted) const;

    MHQMainFrame& m_frame;
    TabHost& m_tabs;
    std::vector<OpenPair> m_open;
};
