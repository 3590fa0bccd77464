#pragma once

#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "eseal/writer_host.h"
#include "uno_common.h"
#include "uno_writer_walk.h"

namespace eseal::office {

/// The cursor of the document's current view; nothing without a view.
Reference<css::text::XTextViewCursor> view_cursor(const Reference<css::text::XTextDocument>& document);

/// From now on remembers the text that the user selects last in the document's view, which a seal's menu takes for
/// the selection while the seal itself is selected. Forgotten when the view closes.
void remember_text_selections(const Reference<css::text::XTextDocument>& document);
/// The first range of the last text that the user selected in the document's view; nothing when that was no text or
/// nothing has been remembered.
Reference<css::text::XTextRange> last_text_selection(const Reference<css::text::XTextDocument>& document);

/// The document's current view; nothing without one.
Reference<css::frame::XController> controller_of(const Reference<css::text::XTextDocument>& document);

/// The seal's properties kept in a picture's description; nothing for a picture that is no seal.
std::optional<Bytes> seal_properties_of(const Reference<css::uno::XInterface>& object);

/// A seal's object in a text document of the office suite.
class UnoWriterHost final : public WriterHost {
public:
    UnoWriterHost(const Reference<css::uno::XComponentContext>& context,
                  const Reference<css::text::XTextDocument>& document, const Reference<css::text::XTextContent>& seal);

    const Reference<css::text::XTextContent>& seal() const { return m_seal; }

    const void* document() const override { return m_document.get(); }
    std::string GetDocFullName() override;
    std::string display_name() override;
    std::string version_text() override;

    std::optional<std::string> document_text() override;
    int character_count() override { return 0; }
    std::optional<TextChars> document_characters() override;
    std::optional<TextChars> bookmark_characters(const std::string& name) override;
    std::optional<std::string> bookmark_place(const std::string& name) override;
    std::string selected_text() override;
    std::optional<TextChars> seal_cell() override;
    std::optional<std::vector<std::string>> comments() override;
    std::optional<std::vector<DocObject>> inline_objects() override;
    std::optional<std::vector<DocObject>> floating_objects() override;
    std::vector<std::string> page_texts() override;

    bool IsDocProtected() override;
    bool SetDocProtection(const std::string& password, bool protect) override;
    bool saved() override;
    void set_saved(bool saved) override;
    bool AddBookmarkAtSelection(const std::string& name) override;
    bool RenameBookmark(const std::string& from, const std::string& to) override;
    void RemoveBookmark(const std::string& name) override;
    bool GoToBookmark(const std::string& name) override;
    void collapse_selection() override;
    /// The view's settings do not change what is read here.
    uint32_t view_state() override { return 0; }
    void RestoreViewState(uint32_t) override {}
    void SetScreenUpdating(bool on) override;

    void store(const Bytes& properties, const Bytes& picture, PixelSize display) override;
    void set_tip(const std::string& text) override { m_tip = text; }
    /// By so many pixels, kept inside the sheet. A seal in the text is measured from its sheet; one measured from its
    /// paragraph, as seals made before were, is measured from the sheet from then on. A seal in a table cell stays
    /// measured from its paragraph, within the cell.
    void MoveSeal(int dx, int dy) override;
    /// Puts a new seal halfway across the text, at the line of its anchor, kept inside the sheet. A new seal in a table
    /// cell stays where the cell puts it.
    void place_at_anchor();
    void DeleteSeal() override;
    void set_movable(bool movable) override;

private:
    /// The selected text; while the seal is selected, the text selected before it.
    Reference<css::text::XTextRange> selected_range();
    /// The document's text and comments; with `looks_too`, with how each character is drawn.
    std::optional<TextWalk> walk_body(bool looks_too = false);
    std::optional<std::vector<DocObject>> objects(bool floating);
    /// Pulls a seal measured from its sheet back onto the sheet, after its size has changed.
    void keep_on_sheet();
    /// Whether the seal stands in the document's text, rather than in a table cell.
    bool in_body();
    static DocObject describe(const Reference<css::uno::XInterface>& shape, bool floating, DrawnLooks& looks);

    Reference<css::uno::XComponentContext> m_context;
    Reference<css::text::XTextDocument> m_document;
    Reference<css::text::XTextContent> m_seal;
    std::string m_tip;
};

/// The document's protection: a protected section over its text, and a salted verifier of the password in a
/// document property. It deters editing; the signature is what detects a change.
bool document_protected(const Reference<css::text::XTextDocument>& document);
bool set_document_protection(const Reference<css::text::XTextDocument>& document, const std::string& password,
                             bool protect);

}  // namespace eseal::office
