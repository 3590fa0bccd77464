#pragma once

#include <cstdint>
#include <memory>

#include "framework/sign_request.h"

class MHQDocView;

enum class DocType { kUnknown = 0, kPdf = 1, kText = 2, kWeb = 3 };

/// Something that is open in a tab. It outlives its views, and carries what one of them has to say to the others.
class MHQDocument {
public:
    explicit MHQDocument(std::shared_ptr<SignRequest> request) : m_request(std::move(request)) {}
    MHQDocument(const MHQDocument&) = delete;
    MHQDocument& operator=(const MHQDocument&) = delete;
    virtual ~MHQDocument() = default;

    /// A file's path or a web address.
    virtual bool Open(const std::string& path) = 0;
    virtual void Close() {}
    virtual DocType GetDocType() const = 0;

    const std::string& GetPath() const { return m_path; }
    /// The file's name without its extension.
    const std::string& GetTitle() const { return m_title; }
    void SetPath(const std::string& path);

    /// `command` is an Update. By default it is passed on to every view.
    virtual void OnCommand(int command, intptr_t a, intptr_t b) { UpdateAllViews(command, a, b); }

    /// Views add and remove themselves.
    void AddView(MHQDocView* view);
    void RemoveView(MHQDocView* view);
    void UpdateAllViews(int type, intptr_t a, intptr_t b);

    SignRequest& request() const { return *m_request; }
    const std::shared_ptr<SignRequest>& shared_request() const { return m_request; }

private:
    std::shared_ptr<SignRequest> m_request;
    std::string m_path;
    std::string m_title;
    std::vector<MHQDocView*> m_views;
};
