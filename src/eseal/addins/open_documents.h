#pragma once

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/implbase1.hxx>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "uno_common.h"

namespace eseal::office {

/// Tells `closed` the identity of a document when it closes.
class ClosingWatch final : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    using Closed = std::function<void(const css::uno::XInterface* document)>;
    explicit ClosingWatch(Closed closed) : m_closed(std::move(closed)) {}

    void SAL_CALL disposing(const css::lang::EventObject& event) override { m_closed(identity_of(event.Source)); }

private:
    Closed m_closed;
};

/// The seals of each open document of one kind, from the moment the extension first meets the document until it
/// closes. They are kept by the document's identity, which is what its closing names. Make one for the life of the
/// process: a closing document tells it so at any time.
template <typename Entry>
class OpenDocuments {
public:
    using Entries = std::vector<std::unique_ptr<Entry>>;

    /// The document's seals, or null for a document not met yet.
    Entries* find(const Reference<css::uno::XInterface>& document) {
        const auto found = m_documents.find(identity_of(document));
        return found == m_documents.end() ? nullptr : &found->second;
    }

    /// An empty list for a document met for the first time, forgotten when the document closes.
    Entries& start(const Reference<css::uno::XInterface>& document) {
        Entries& entries = m_documents[identity_of(document)];
        Reference<css::lang::XComponent>(document, css::uno::UNO_QUERY_THROW)
            ->addEventListener(
                new ClosingWatch([this](const css::uno::XInterface* closed) { m_documents.erase(closed); }));
        return entries;
    }

    /// Drops the document's seals for which `gone` holds.
    void prune(const Reference<css::uno::XInterface>& document, const std::function<bool(const Entry&)>& gone) {
        if (Entries* entries = find(document))
            std::erase_if(*entries, [&](const std::unique_ptr<Entry>& entry) { return gone(*entry); });
    }

private:
    std::map<const css::uno::XInterface*, Entries> m_documents;
};

}  // namespace eseal::office
