// What the user selected last in a document's view, for the seal's menu.

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/view/XSelectionChangeListener.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <map>
#include <rtl/ref.hxx>

#include "uno_writer_host.h"

namespace eseal::office {

using namespace css::uno;

namespace {

/// The text that the user selected last in a view. Clicking a seal selects the seal, so the seal's menu would find no
/// text selected; what was selected just before is what the user means.
class TextSelectionMemory final : public cppu::WeakImplHelper1<css::view::XSelectionChangeListener> {
public:
    explicit TextSelectionMemory(const XInterface* document) : m_document(document) {}

    /// Only takes note of the selection: the word processor tells of a change while it is still making it, and
    /// reading the selected text then is not safe.
    void SAL_CALL selectionChanged(const css::lang::EventObject& event) override {
        try {
            Reference<css::view::XSelectionSupplier> view(event.Source, UNO_QUERY_THROW);
            const Reference<XInterface> selected(view->getSelection(), UNO_QUERY);
            // Moving to the seal keeps what was selected; anything else replaces it.
            if (!seal_properties_of(selected))
                m_last.set(selected, UNO_QUERY);
        } catch (const Exception&) {
            m_last.clear();
        }
    }
    /// The view closes.
    void SAL_CALL disposing(const css::lang::EventObject&) override;

    /// The first range of the last selection that was no seal; nothing when it was no text.
    Reference<css::text::XTextRange> last() const {
        if (!m_last.is() || m_last->getCount() == 0)
            return nullptr;
        return {m_last->getByIndex(0), UNO_QUERY};
    }

private:
    const XInterface* m_document;
    Reference<css::container::XIndexAccess> m_last;
};

/// One memory for each document's view, found by the document.
std::map<const XInterface*, rtl::Reference<TextSelectionMemory>>& selection_memories() {
    static std::map<const XInterface*, rtl::Reference<TextSelectionMemory>> memories;
    return memories;
}

void TextSelectionMemory::disposing(const css::lang::EventObject&) {
    m_last.clear();
    if (const auto mine = selection_memories().find(m_document);
        mine != selection_memories().end() && mine->second.get() == this)
        selection_memories().erase(mine);
}

}  // namespace

void remember_text_selections(const Reference<css::text::XTextDocument>& document) {
    Reference<css::view::XSelectionSupplier> view(controller_of(document), UNO_QUERY);
    if (!view.is())
        return;
    rtl::Reference<TextSelectionMemory> memory = new TextSelectionMemory(identity_of(document));
    view->addSelectionChangeListener(Reference<css::view::XSelectionChangeListener>(memory.get()));
    selection_memories()[identity_of(document)] = memory;
}

Reference<css::text::XTextRange> last_text_selection(const Reference<css::text::XTextDocument>& document) {
    const auto memory = selection_memories().find(identity_of(document));
    return memory == selection_memories().end() ? nullptr : memory->second->last();
}

}  // namespace eseal::office
