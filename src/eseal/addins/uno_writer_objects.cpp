// The objects of a Writer document's drawing page as a seal lists them: pictures, frames, shapes and groups, with the
// text they carry and how it is drawn.

#include <algorithm>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <iterator>

#include "uno_writer_host.h"
#include "uno_writer_shown.h"

namespace eseal::office {

using namespace css::uno;
using rtl::OUString;

std::optional<std::vector<DocObject>> UnoWriterHost::inline_objects() {
    return objects(false);
}

std::optional<std::vector<DocObject>> UnoWriterHost::floating_objects() {
    return objects(true);
}

/// An object of the drawing page, or a member of a group, typed as the object model types it, with the text it
/// carries. A drawing shape that carries text is a text box: documents of other formats bring their text boxes as such
/// shapes, and its text is as much the document's as a frame's.
DocObject UnoWriterHost::describe(const Reference<XInterface>& shape, bool floating, DrawnLooks& looks) {
    DocObject o;
    Reference<css::container::XNamed> named(shape, UNO_QUERY);
    o.name = named.is() ? utf8(named->getName()) : std::string();
    const auto size = property<css::awt::Size>(shape, "Size");
    o.width = size.Width / kHundredthsPerPoint;
    o.height = size.Height / kHundredthsPerPoint;
    o.left = property<sal_Int32>(shape, "HoriOrientPosition") / kHundredthsPerPoint;
    o.top = property<sal_Int32>(shape, "VertOrientPosition") / kHundredthsPerPoint;
    // A frame whose anchor is not shown is not shown either.
    bool anchor_hidden = false;
    try {
        if (Reference<css::text::XTextContent> content(shape, UNO_QUERY); content.is() && content->getAnchor().is())
            anchor_hidden = hidden_at(content->getAnchor());
    } catch (const Exception&) {
    }
    const auto text_of = [&](const Reference<css::text::XText>& text) {
        TextWalk walk(&looks);
        walk.frame_text(shape, Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW));
        if (anchor_hidden)
            walk.hide_all();
        return std::move(walk.chars);
    };
    if (seal_properties_of(shape)) {
        o.type = floating ? 12 : 5;
        o.seal = true;
    } else if (supports(shape, "com.sun.star.text.TextGraphicObject")) {
        o.type = floating ? 13 : 3;
    } else if (supports(shape, "com.sun.star.text.TextFrame")) {
        o.type = 17;
        // The height of a frame that grows with its text comes from the layout.
        if (property<bool>(shape, "FrameIsAutomaticHeight"))
            o.height = 0;
        o.frame = text_of(Reference<css::text::XTextFrame>(shape, UNO_QUERY_THROW)->getText());
    } else if (Reference<css::drawing::XShapes> group(shape, UNO_QUERY); group.is()) {
        o.type = 6;
        // A group's items are the shapes it holds at any depth, as a group of groups lists them.
        for (sal_Int32 k = 0; k < group->getCount(); ++k) {
            DocObject item = describe(Reference<XInterface>(group->getByIndex(k), UNO_QUERY), floating, looks);
            if (item.type == 6)
                std::move(item.items.begin(), item.items.end(), std::back_inserter(o.items));
            else
                o.items.push_back(std::move(item));
        }
    } else if (Reference<css::text::XText> text(shape, UNO_QUERY); text.is()) {
        // A shape with a text box of its own gives that box's text here; a text shape is one even while empty.
        if (!text->getString().isEmpty() || property<bool>(shape, "TextBox") ||
            supports(shape, "com.sun.star.drawing.TextShape")) {
            o.type = 17;
            looks.set_black_is_automatic(true);
            o.frame = text_of(text);
            looks.set_black_is_automatic(false);
            // Saving such a shape as .docx writes its automatic text colour as black, so the two read as one here.
            for (TextChar& c : *o.frame)
                if (c.colour == 0)
                    c.colour = kAutomaticColour;
        } else {
            o.type = 1;
        }
    } else {
        o.type = 1;
    }
    return o;
}

std::optional<std::vector<DocObject>> UnoWriterHost::objects(bool floating) {
    try {
        Reference<css::drawing::XDrawPageSupplier> supplier(m_document, UNO_QUERY_THROW);
        const Reference<css::container::XIndexAccess> page(supplier->getDrawPage(), UNO_QUERY_THROW);
        const Reference<css::text::XText> body = m_document->getText();
        struct Placed {
            DocObject object;
            int64_t position;
        };
        std::vector<Placed> placed;
        DrawnLooks looks(m_document);
        for (sal_Int32 i = 0; i < page->getCount(); ++i) {
            const Reference<XInterface> shape(page->getByIndex(i), UNO_QUERY);
            const bool in_text = property<css::text::TextContentAnchorType>(shape, "AnchorType") ==
                                 css::text::TextContentAnchorType_AS_CHARACTER;
            if (in_text == floating)
                continue;
            DocObject o = describe(shape, floating, looks);
            int64_t position = INT64_MAX;
            try {
                Reference<css::text::XTextContent> content(shape, UNO_QUERY_THROW);
                const Reference<css::text::XTextRange> anchor = content->getAnchor();
                if (anchor->getText() == body) {
                    const Reference<css::text::XTextCursor> before = body->createTextCursorByRange(anchor->getStart());
                    before->gotoStart(true);
                    position = before->getString().getLength();
                }
            } catch (const Exception&) {
            }
            // Seals come last, so that a seal added later leaves the list of an earlier one as it was.
            const int64_t key = o.seal ? INT64_MAX : position;
            placed.push_back({std::move(o), key});
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed& a, const Placed& b) { return a.position < b.position; });
        std::vector<DocObject> result;
        result.reserve(placed.size());
        for (Placed& p : placed)
            result.push_back(std::move(p.object));
        return result;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

}  // namespace eseal::office
