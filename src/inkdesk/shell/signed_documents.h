#pragma once

#include <functional>

#include "doc_manager.h"
#include "request_ledger.h"

/// What follows a signature: the signed file is checked, stored in its place, and shown instead of the document.
class SignedDocuments {
public:
    /// The report on the last signature of a file, and MSG_SUCCESS or MSG_ERROR.
    struct Verdict {
        std::string text;
        MSG_LEVEL level;
    };
    using Verifier = std::function<Verdict(const platform::Path& signed_file)>;

    SignedDocuments(MHQMainFrame& frame, DocManager& documents, RequestLedger& ledger)
        : m_frame(frame), m_documents(documents), m_ledger(ledger) {}

    void set_verifier(Verifier verifier) { m_verify = std::move(verifier); }

    /// True when the signed copy is now on screen.
    bool take(const platform::Path& signed_file, const platform::Path& document);

private:
    void check(SignRequest& request, const platform::Path& signed_file);
    bool reopen(const MHQDocument* document, const platform::Path& stored);

    MHQMainFrame& m_frame;
    DocManager& m_documents;
    RequestLedger& m_ledger;
    Verifier m_verify;
};
