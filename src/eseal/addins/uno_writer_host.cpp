/*
 * Lets the seal's program read and change a LibreOffice Writer document through UNO, for one seal
 * object held together with its document. Text is read by having the conditions of sections and
 * fields weighed first, then running a TextWalk over the body, a bookmark's range or the seal's
 * cell, and taking its results after finish(). Bookmarks and selections go through the document's
 * model and its current view, which may be absent. The members for text and bookmarks catch UNO
 * exceptions and answer with nothing, false or what was read so far. A tip given to the host
 * reaches the document only with the next store().
 */
#include "uno_writer_host.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextSection.hpp>
#include <com/sun/star/text/XTextSectionsSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XRefreshable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <iterator>
#include <map>
#include <rtl/ref.hxx>

#include "common/base64.h"
#include "platform/text.h"
#include "uno_writer_shown.h"
#include "uno_writer_walk.h"

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using rtl::OUString;

namespace {

// Removes the bookmark through the text that holds its anchor, which may be a cell or a frame
// rather than the body. A name that is not there is no error; other failures throw, and the
// callers catch them.
void remove_bookmark(const Reference<css::container::XNameAccess>& bookmarks, const std::string& name) {
    if (!bookmarks->hasByName(ustr(name)))
        return;
    Reference<css::text::XTextContent> old(bookmarks->getByName(ustr(name)), UNO_QUERY_THROW);
    old->getAnchor()->getText()->removeTextContent(old);
}

}  // namespace

Reference<css::frame::XController> controller_of(const Reference<css::text::XTextDocument>& document) {
    Reference<css::frame::XModel> model(document, UNO_QUERY);
    return model.is() ? model->getCurrentController() : nullptr;
}

Reference<css::text::XTextViewCursor> view_cursor(const Reference<css::text::XTextDocument>& document) {
    // Without a view the controller is null, the query then gives an empty supplier, and the
    // answer is an empty cursor. Callers have to reckon with that.
    Reference<css::text::XTextViewCursorSupplier> supplier(controller_of(document), UNO_QUERY);
    return supplier.is() ? supplier->getViewCursor() : nullptr;
}

std::optional<Bytes> seal_properties_of(const Reference<XInterface>& object) {
    // Other objects are turned away before their description is read, so a text range or a table
    // in the selection is simply no seal.
    if (!supports(object, "com.sun.star.text.TextGraphicObject"))
        return std::nullopt;
    const std::string description = utf8(property<OUString>(object, "Description"));
    if (!description.starts_with(kSealMarker))
        return std::nullopt;
    // sizeof counts the marker's closing zero as well: 11 for its 10 characters, so the Base64
    // starts at offset 10.
    return base64_decode(std::string_view(description).substr(sizeof kSealMarker - 1));
}

UnoWriterHost::UnoWriterHost(const Reference<XComponentContext>& context,
                             const Reference<css::text::XTextDocument>& document,
                             const Reference<css::text::XTextContent>& seal)
    : m_context(context), m_document(document), m_seal(seal) {}

std::string UnoWriterHost::GetDocFullName() {
    return path_of(Reference<css::frame::XModel>(m_document, UNO_QUERY));
}

std::string UnoWriterHost::display_name() {
    Reference<css::container::XNamed> named(m_seal, UNO_QUERY);
    return named.is() ? utf8(named->getName()) : std::string();
}

std::string UnoWriterHost::version_text() {
    // Zeroed first, so that both names are empty text if uname fills nothing in.
    utsname system{};
    uname(&system);
    return std::string("MSWORD版本：LibreOffice Writer\r\n操作系统版本：") + system.sysname + " " + system.release;
}

/// Whether the document shows or hides text by a condition: a section with one, or a field that hides its paragraph or
/// its own text.
bool has_conditions(const Reference<css::text::XTextDocument>& document) {
    Reference<css::text::XTextSectionsSupplier> sections(document, UNO_QUERY);
    if (sections.is()) {
        // The sections are reached by index here, and the query may give nothing; the loop tests
        // for that before it asks for the count.
        const Reference<css::container::XIndexAccess> all(sections->getTextSections(), UNO_QUERY);
        for (sal_Int32 i = 0; all.is() && i < all->getCount(); ++i)
            if (!utf8(property<OUString>(Reference<XInterface>(all->getByIndex(i), UNO_QUERY), "Condition")).empty())
                return true;
    }
    Reference<css::text::XTextFieldsSupplier> fields(document, UNO_QUERY);
    if (!fields.is())
        return false;
    const Reference<css::container::XEnumeration> each = fields->getTextFields()->createEnumeration();
    while (each->hasMoreElements()) {
        const Reference<XInterface> field(each->nextElement(), UNO_QUERY);
        // These two kinds of field count by their mere presence; their conditions are not looked
        // at.
        if (supports(field, "com.sun.star.text.textfield.HiddenParagraph") ||
            supports(field, "com.sun.star.text.textfield.HiddenText"))
            return true;
    }
    return false;
}

/// Has the word processor weigh the conditions of its sections and fields now: until it lays a document out after
/// opening it, they may not yet say what it shows. Weighing them loses the view's selection, so it is given back.
void weigh_conditions(const Reference<css::text::XTextDocument>& document) {
    try {
        // Left early when nothing depends on a condition, so that an ordinary document is spared
        // the refresh and its effect on the selection.
        if (!has_conditions(document))
            return;
        Reference<css::view::XSelectionSupplier> view(controller_of(document), UNO_QUERY);
        // Must be read before the refresh, which loses it. Without a view there is no selection to
        // keep, yet the fields are still refreshed.
        const Any selection = view.is() ? view->getSelection() : Any();
        Reference<css::text::XTextFieldsSupplier> fields(document, UNO_QUERY_THROW);
        Reference<css::util::XRefreshable>(fields->getTextFields(), UNO_QUERY_THROW)->refresh();
        if (view.is() && selection.hasValue())
            view->select(selection);
    } catch (const Exception&) {
    }
}

// Shared by document_text, document_characters and comments, each of which takes one result out of
// the walk. Only document_characters asks for the looks. Each call reads the whole body anew, so
// nothing is kept that an edit could make stale.
std::optional<TextWalk> UnoWriterHost::walk_body(bool looks_too) {
    weigh_conditions(m_document);
    try {
        // The looks live only as long as this call, so callers take the finished results from the
        // returned walk and walk no further text with it.
        DrawnLooks looks(m_document);
        TextWalk walk(looks_too ? &looks : nullptr, looks_too);
        walk.text(Reference<css::container::XEnumerationAccess>(m_document->getText(), UNO_QUERY_THROW));
        walk.finish();
        return walk;
    } catch (const Exception&) {
        // Nothing, rather than an empty walk, so that a document that could not be read is not
        // taken for one without text.
        return std::nullopt;
    }
}

std::optional<std::string> UnoWriterHost::document_text() {
    const auto walk = walk_body();
    return walk ? std::optional(walk->joined()) : std::nullopt;
}

std::optional<TextChars> UnoWriterHost::document_characters() {
    auto walk = walk_body(true);
    return walk ? std::optional(std::move(walk->chars)) : std::nullopt;
}

std::optional<std::vector<std::string>> UnoWriterHost::comments() {
    auto walk = walk_body();
    return walk ? std::optional(std::move(walk->comments)) : std::nullopt;
}

std::optional<TextChars> UnoWriterHost::bookmark_characters(const std::string& name) {
    weigh_conditions(m_document);
    try {
        Reference<css::text::XBookmarksSupplier> supplier(m_document, UNO_QUERY_THROW);
        const auto bookmarks = supplier->getBookmarks();
        if (!bookmarks->hasByName(ustr(name)))
            return std::nullopt;
        Reference<css::text::XTextContent> bookmark(bookmarks->getByName(ustr(name)), UNO_QUERY_THROW);
        const Reference<css::text::XTextRange> anchor = bookmark->getAnchor();
        // The cursor covers just the bookmark's range, so the enumeration below yields that range
        // and not the whole text around it.
        const Reference<css::text::XTextCursor> range = anchor->getText()->createTextCursorByRange(anchor);
        DrawnLooks looks(m_document);
        TextWalk walk(&looks);
        // Set before the walk begins; only this walk covers a part of a text, while those of the
        // body and of a cell run over whole ones.
        walk.partial = true;
        walk.text(Reference<css::container::XEnumerationAccess>(range, UNO_QUERY_THROW));
        walk.finish();
        return std::move(walk.chars);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

/// Counted among the paragraphs and tables of the text that holds the bookmark's start; a table counts as one.
std::optional<std::string> UnoWriterHost::bookmark_place(const std::string& name) {
    // Answers with the kind of text and a position counted from 0. For a paragraph, a table, and a
    // paragraph holding the bookmark, followed by another paragraph, the last one starts after the
    // bookmark, the count stops at index 2, and the body gives "text 2".
    try {
        Reference<css::text::XBookmarksSupplier> supplier(m_document, UNO_QUERY_THROW);
        if (!supplier->getBookmarks()->hasByName(ustr(name)))
            return std::nullopt;
        Reference<css::text::XTextContent> bookmark(supplier->getBookmarks()->getByName(ustr(name)), UNO_QUERY_THROW);
        const Reference<css::text::XTextRange> start = bookmark->getAnchor()->getStart();
        // The text of the bookmark's start, not of the document: a bookmark in cell B3 is counted
        // among that cell's own paragraphs, as "cell B3 0" for the first.
        const Reference<css::text::XText> text = start->getText();
        // Stands for any text that is neither the body nor has a cell name.
        std::string which = "frame";
        if (text == m_document->getText())
            which = "text";
        else if (const auto cell = utf8(property<OUString>(text, "CellName")); !cell.empty())
            which = "cell " + cell;
        Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY_THROW);
        const Reference<css::container::XEnumeration> each =
            Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
        int paragraph = -1;
        for (int index = 0; each->hasMoreElements(); ++index) {
            const Reference<css::text::XTextContent> element(each->nextElement(), UNO_QUERY);
            // Until the first that starts after the bookmark; a table that cannot be compared is one before it.
            bool after = false;
            try {
                const Reference<css::text::XTextRange> range = element.is() ? element->getAnchor() : nullptr;
                // compareRegionStarts is negative when its first range starts after the second. An
                // element that starts exactly at the bookmark gives 0 and so still counts as the
                // one that holds it.
                after = range.is() && compare->compareRegionStarts(range, start) < 0;
            } catch (const Exception&) {
            }
            if (after)
                break;
            paragraph = index;
        }
        return which + " " + std::to_string(paragraph);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

Reference<css::text::XTextRange> UnoWriterHost::selected_range() {
    // Throws without a view; selected_text and AddBookmarkAtSelection call this inside their try
    // blocks.
    Reference<css::view::XSelectionSupplier> supplier(controller_of(m_document), UNO_QUERY_THROW);
    const Reference<XInterface> selected(supplier->getSelection(), UNO_QUERY);
    // Any seal counts here, not only this host's own: while a picture is selected there is no text
    // selection to read, so the remembered one stands in.
    if (seal_properties_of(selected))
        return last_text_selection(m_document);
    Reference<css::container::XIndexAccess> ranges(selected, UNO_QUERY);
    if (!ranges.is() || ranges->getCount() == 0)
        return nullptr;
    // Of a selection in several pieces only the first is used.
    return {ranges->getByIndex(0), UNO_QUERY};
}

std::string UnoWriterHost::selected_text() {
    try {
        const Reference<css::text::XTextRange> range = selected_range();
        // White space at both ends is dropped. No selection, a selection of blanks and a failure
        // all give the same empty text.
        return range.is() ? std::string(platform::trimmed(utf8(range->getString()), " \t\r\n\v\f")) : "";
    } catch (const Exception&) {
        return {};
    }
}

std::optional<TextChars> UnoWriterHost::seal_cell() {
    weigh_conditions(m_document);
    try {
        // property() falls back to an empty reference when the anchor has no cell, so a seal
        // outside a table gives nothing, not an empty list of characters.
        const auto cell = property<Reference<XInterface>>(m_seal->getAnchor(), "Cell");
        if (!cell.is())
            return std::nullopt;
        DrawnLooks looks(m_document);
        TextWalk walk(&looks);
        walk.cell(Reference<css::container::XEnumerationAccess>(cell, UNO_QUERY));
        walk.finish();
        return std::move(walk.chars);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Reads pages by moving the user's own view cursor, since only the view knows where the pages
// break. Without a view the result is empty. An error ends the reading and leaves the pages
// gathered until then, so the list can be shorter than the document.
std::vector<std::string> UnoWriterHost::page_texts() {
    std::vector<std::string> pages;
    try {
        const Reference<css::text::XTextViewCursor> cursor = view_cursor(m_document);
        Reference<css::text::XPageCursor> paging(cursor, UNO_QUERY_THROW);
        // Kept before the first jump, to put the cursor back afterwards. It is the start of the
        // selection, so a selection comes back as a bare position.
        const Reference<css::text::XTextRange> where = cursor->getStart();
        paging->jumpToLastPage();
        // The number of the last page serves as the count; pages are numbered from 1.
        const sal_Int16 count = paging->getPage();
        for (sal_Int16 page = 1; page <= count; ++page) {
            if (!paging->jumpToPage(page))
                break;
            paging->jumpToStartOfPage();
            const Reference<css::text::XTextRange> start = cursor->getStart();
            paging->jumpToEndOfPage();
            // A separate text cursor is stretched from the page's start to its end, in the text
            // where the page starts, and its string is the page's text.
            const Reference<css::text::XTextCursor> range = start->getText()->createTextCursorByRange(start);
            range->gotoRange(cursor->getEnd(), true);
            pages.push_back(utf8(range->getString()));
        }
        cursor->gotoRange(where, false);
    } catch (const Exception&) {
    }
    return pages;
}

bool UnoWriterHost::IsDocProtected() {
    return document_protected(m_document);
}

bool UnoWriterHost::SetDocProtection(const std::string& password, bool protect) {
    return set_document_protection(m_document, password, protect);
}

bool UnoWriterHost::saved() {
    Reference<css::util::XModifiable> modifiable(m_document, UNO_QUERY);
    // A document that cannot tell whether it was modified counts as saved; set_saved does nothing
    // for it.
    return !modifiable.is() || !modifiable->isModified();
}

void UnoWriterHost::set_saved(bool saved) {
    Reference<css::util::XModifiable> modifiable(m_document, UNO_QUERY);
    if (modifiable.is())
        modifiable->setModified(!saved);
}

bool UnoWriterHost::AddBookmarkAtSelection(const std::string& name) {
    try {
        const Reference<css::text::XTextRange> range = selected_range();
        // Checked before anything is removed, so a call without selected text leaves an existing
        // bookmark of that name in place.
        if (!range.is() || range->getString().isEmpty())
            return false;
        Reference<css::text::XBookmarksSupplier> bookmarks(m_document, UNO_QUERY_THROW);
        // The old bookmark goes first, so that the name is free for the new one.
        remove_bookmark(bookmarks->getBookmarks(), name);
        Reference<css::lang::XMultiServiceFactory> factory(m_document, UNO_QUERY_THROW);
        Reference<css::text::XTextContent> bookmark(factory->createInstance("com.sun.star.text.Bookmark"),
                                                    UNO_QUERY_THROW);
        Reference<css::container::XNamed>(bookmark, UNO_QUERY_THROW)->setName(ustr(name));
        // The last argument has the bookmark take in the whole range, so that bookmark_characters
        // later finds the selected text in it and not just a point.
        range->getText()->insertTextContent(range, bookmark, true);
        // Success is read back from the document: the bookmark must be found under exactly the
        // name asked for.
        return bookmarks->getBookmarks()->hasByName(ustr(name));
    } catch (const Exception&) {
        return false;
    }
}

bool UnoWriterHost::RenameBookmark(const std::string& from, const std::string& to) {
    try {
        const Reference<css::container::XNameAccess> bookmarks =
            Reference<css::text::XBookmarksSupplier>(m_document, UNO_QUERY_THROW)->getBookmarks();
        // Tested before `to` is cleared, so that a rename without a source costs no other
        // bookmark.
        if (!bookmarks->hasByName(ustr(from)))
            return false;
        remove_bookmark(bookmarks, to);
        Reference<css::container::XNamed>(bookmarks->getByName(ustr(from)), UNO_QUERY_THROW)->setName(ustr(to));
        // True only if the new name is present and the old one is gone.
        return bookmarks->hasByName(ustr(to)) && !bookmarks->hasByName(ustr(from));
    } catch (const Exception&) {
        return false;
    }
}

void UnoWriterHost::RemoveBookmark(const std::string& name) {
    try {
        remove_bookmark(Reference<css::text::XBookmarksSupplier>(m_document, UNO_QUERY_THROW)->getBookmarks(), name);
    } catch (const Exception&) {
    }
}

bool UnoWriterHost::GoToBookmark(const std::string& name) {
    try {
        Reference<css::text::XBookmarksSupplier> supplier(m_document, UNO_QUERY_THROW);
        // An unknown name is reported without the view's cursor being moved.
        if (!supplier->getBookmarks()->hasByName(ustr(name)))
            return false;
        Reference<css::text::XTextContent> bookmark(supplier->getBookmarks()->getByName(ustr(name)), UNO_QUERY_THROW);
        view_cursor(m_document)->gotoRange(bookmark->getAnchor(), false);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void UnoWriterHost::collapse_selection() {
    try {
        if (const auto cursor = view_cursor(m_document); cursor.is())
            cursor->collapseToEnd();
    } catch (const Exception&) {
    }
}

void UnoWriterHost::SetScreenUpdating(bool on) {
    Reference<css::frame::XModel> model(m_document, UNO_QUERY);
    if (!model.is())
        return;
    // Locks of the controllers add up, so each call with false needs its own call with true. The
    // test keeps an extra call with true from releasing a lock that is not there.
    if (on && model->hasControllersLocked())
        model->unlockControllers();
    else if (!on)
        model->lockControllers();
}

// Writes the seal into its picture: the properties as marker and Base64 into the description,
// where seal_properties_of finds them again, then the drawing, the size and the tip. An exception
// at one step skips those after it, and the caller is not told; the properties come first.
void UnoWriterHost::store(const Bytes& properties, const Bytes& picture, PixelSize display) {
    try {
        Reference<XPropertySet> seal(m_seal, UNO_QUERY_THROW);
        seal->setPropertyValue("Description", Any(ustr(kSealMarker + base64_encode(properties))));
        const auto graphic = graphic_of(m_context, picture);
        // If no picture could be made of the bytes, the one in the document stays.
        if (graphic.is())
            seal->setPropertyValue("Graphic", Any(graphic));
        // A width or height of 0 leaves the size as it is. Otherwise pixels become hundredths of a
        // millimetre, cut to whole numbers: 100 pixels give 2645.
        if (display.width > 0 && display.height > 0) {
            seal->setPropertyValue("Size",
                                   Any(css::awt::Size(static_cast<sal_Int32>(display.width * kHundredthsPerPixel),
                                                      static_cast<sal_Int32>(display.height * kHundredthsPerPixel))));
            // Only after the new size is set, since a seal that has grown may now reach over the
            // sheet's edge.
            keep_on_sheet();
        }
        // Over an image map's area the word processor shows the frame's own tip where it has one, and otherwise the
        // area's title after an offer to follow it as a link.
        const bool own_tip = seal->getPropertySetInfo()->hasPropertyByName("Tooltip");
        if (own_tip)
            seal->setPropertyValue("Tooltip", Any(ustr(m_tip)));
        // The size is read back from the seal, so the area fits it whether or not it was changed
        // above. Where the title follows the offer of a link, the line break sets it on a line of
        // its own. An empty tip removes the area.
        set_tip_area(Reference<css::lang::XMultiServiceFactory>(m_document, UNO_QUERY_THROW), seal,
                     property<css::awt::Size>(seal, "Size"), own_tip || m_tip.empty() ? m_tip : "\n" + m_tip, m_tip);
    } catch (const Exception&) {
    }
}

void UnoWriterHost::DeleteSeal() {
    try {
        // Removed through the text that holds the anchor, as with bookmarks. The host still holds
        // its reference to the object afterwards.
        m_seal->getAnchor()->getText()->removeTextContent(m_seal);
    } catch (const Exception&) {
    }
}

void UnoWriterHost::set_movable(bool movable) {
    try {
        // The property has the opposite sense: movable means that the position is not protected.
        Reference<XPropertySet>(m_seal, UNO_QUERY_THROW)->setPropertyValue("PositionProtected", Any(!movable));
    } catch (const Exception&) {
    }
}

}  // namespace eseal::office
