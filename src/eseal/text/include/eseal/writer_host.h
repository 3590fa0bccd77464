#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "eseal/seal_ui.h"

namespace eseal {

/// The font colour that the document leaves to the display.
constexpr int32_t kAutomaticColour = -16777216;

/// One character of the document as a seal covers it. The host gives it in one fixed form, so that what was signed can
/// be read again in the same way: a paragraph ends with "\r", a table cell with "\r" and "\a", tracked deletions are
/// left out.
struct TextChar {
    std::string text;                   ///< UTF-8
    int32_t colour = kAutomaticColour;  ///< 0xBBGGRR, or kAutomaticColour
    float size = 0;                     ///< points, in steps of a half, for the script of the character
    /// The document does not show the character: it is formatted hidden, or stands in a hidden paragraph, section or
    /// field.
    bool hidden = false;
    /// A digest of everything that decides how the character is drawn: its formats and its paragraph's, the sections,
    /// frame, table cell and page style around it. Empty where the host cannot tell.
    std::string look;
    /// Text that the word processor draws just before the character without storing it: a list's label, a field's or
    /// a footnote's mark, text shown as a tracked deletion. UTF-8.
    std::string generated;
    /// What of the character seals of earlier forms left uncovered, for a person to read; empty for nothing.
    std::string uncovered;
};
using TextChars = std::vector<TextChar>;

/// A point or a size on the page, in one unit.
struct PagePoint {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const PagePoint&) const = default;
};

/// Where a seal of `size` at `from` lands when moved by `delta` on a page of `page`: there when it stays inside the
/// page, else pulled back so that it ends at the page's right and bottom edges, and never before 0. The page is the
/// sheet itself; margins do not count.
constexpr PagePoint placed_in_page(PagePoint from, PagePoint delta, PagePoint size, PagePoint page) {
    PagePoint to{from.x + delta.x, from.y + delta.y};
    const PagePoint end{to.x + size.x, to.y + size.y};
    if (to.x >= 0 && to.y >= 0 && end.x < page.x && end.y < page.y)
        return to;
    if (end.x > page.x)
        to.x -= end.x - page.x;
    if (end.y > page.y)
        to.y -= end.y - page.y;
    return {std::max<int64_t>(to.x, 0), std::max<int64_t>(to.y, 0)};
}

/// An object that stands in the text (inline) or floats over it. Measures are points; values that depend on the
/// layout are left out (0).
struct DocObject {
    /// The object model's type of an inline object (3 picture, 5 control) or a floating one (1 shape, 6 group, 12
    /// control, 13 picture, 17 text box).
    int type = 0;
    std::string name;
    double height = 0;
    double width = 0;
    double left = 0;
    double top = 0;
    double scale_height = 100;
    double scale_width = 100;
    /// A seal of this kind, whichever control placed it.
    bool seal = false;
    /// The text of a text box; nothing when it has no text frame.
    std::optional<TextChars> frame;
    /// The members of a group.
    std::vector<DocObject> items;
};

/// What a seal control needs of the word processor: the document that holds the seal, and the seal's own object in
/// it. An adapter implements it over the office suite; tests over a model of a document. All texts are UTF-8.
///
/// A reader gives nothing when the document cannot be read; the seal then is neither made nor valid.
class WriterHost {
public:
    virtual ~WriterHost() = default;

    /// The same for the hosts of all seals in one document.
    virtual const void* document() const = 0;
    /// Path and file name; empty for a document that was never saved.
    virtual std::string GetDocFullName() = 0;
    /// The name that the document gives the seal's object.
    virtual std::string display_name() = 0;
    /// The word processor's and the system's versions.
    virtual std::string version_text() = 0;

    // Reading.

    virtual std::optional<std::string> document_text() = 0;
    /// The document's character count statistic; 0 when it has none.
    virtual int character_count() = 0;
    virtual std::optional<TextChars> document_characters() = 0;
    /// Nothing when there is no bookmark of that name.
    virtual std::optional<TextChars> bookmark_characters(const std::string& name) = 0;
    /// Where the bookmark's text starts in the document: which paragraph of which text (the document's, a table
    /// cell's, a frame's). Nothing when there is no bookmark of that name.
    virtual std::optional<std::string> bookmark_place(const std::string& name) = 0;
    /// The selection's text; empty when nothing or no text is selected.
    virtual std::string selected_text() = 0;
    /// The table cell that anchors the seal; nothing when the seal is in no cell.
    virtual std::optional<TextChars> seal_cell() = 0;
    virtual std::optional<std::vector<std::string>> comments() = 0;
    /// In the order of their anchors. Seals come last.
    virtual std::optional<std::vector<DocObject>> inline_objects() = 0;
    virtual std::optional<std::vector<DocObject>> floating_objects() = 0;
    /// One text for each page, for reports. Depends on the layout, so it is never signed.
    virtual std::vector<std::string> page_texts() = 0;

    // The document.

    virtual bool IsDocProtected() = 0;
    /// Protects the document against editing, or lifts the protection. False for a wrong password.
    virtual bool SetDocProtection(const std::string& password, bool protect) = 0;
    /// Whether the document has no unsaved changes.
    virtual bool saved() = 0;
    /// Only ever given back the flag that `saved` said before; the user's undo stays.
    virtual void set_saved(bool saved) = 0;
    /// False when the selection holds no text.
    virtual bool AddBookmarkAtSelection(const std::string& name) = 0;
    /// Gives the bookmark `from` the name `to`, in place of any bookmark that had that name. False when `from` is
    /// missing or keeps its name.
    virtual bool RenameBookmark(const std::string& from, const std::string& to) = 0;
    /// Nothing happens when there is no bookmark of that name.
    virtual void RemoveBookmark(const std::string& name) = 0;
    virtual bool GoToBookmark(const std::string& name) = 0;
    /// Puts the cursor behind the selection.
    virtual void collapse_selection() = 0;
    virtual uint32_t view_state() = 0;
    virtual void RestoreViewState(uint32_t mask) = 0;
    virtual void SetScreenUpdating(bool on) = 0;

    // The seal's object.

    /// The control's persisted properties have changed: store them with the seal, and draw `picture` (a PNG whose
    /// white is transparent) at the display size. No picture hides the seal.
    virtual void store(const Bytes& properties, const Bytes& picture, PixelSize display) = 0;
    /// The seal's information in plain lines, for the word processor to show while the pointer rests on the seal;
    /// empty for none. It takes effect with the next `store`.
    virtual void set_tip(const std::string& text) = 0;
    /// By so many pixels, kept inside the page.
    virtual void MoveSeal(int dx, int dy) = 0;
    /// Removes the seal's object from the document.
    virtual void DeleteSeal() = 0;
    virtual void set_movable(bool movable) = 0;
};

}  // namespace eseal
