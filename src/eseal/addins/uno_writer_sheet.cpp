// Where a seal stands on its sheet: measured from the sheet rather than from its paragraph, kept on the sheet as it
// moves and grows.
#include "uno_writer_host.h"

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>

#include <algorithm>
#include <cmath>

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using rtl::OUString;

namespace {

/// The sheet on which a text position stands, from its page style: its size and its margins, in hundredths of a
/// millimetre.
struct Sheet {
    PagePoint size;
    int64_t left_margin = 0;
    int64_t right_margin = 0;
    int64_t top_margin = 0;
};

std::optional<Sheet> sheet_of(const Reference<css::text::XTextDocument>& document,
                              const Reference<css::text::XTextRange>& where) {
    try {
        const Reference<css::text::XTextCursor> cursor = where->getText()->createTextCursorByRange(where);
        const OUString style = property<OUString>(cursor, "PageStyleName");
        Reference<css::style::XStyleFamiliesSupplier> families(document, UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> pages(families->getStyleFamilies()->getByName("PageStyles"),
                                                     UNO_QUERY_THROW);
        if (style.isEmpty() || !pages->hasByName(style))
            return std::nullopt;
        const Reference<XInterface> page(pages->getByName(style), UNO_QUERY);
        const Sheet sheet{{property<sal_Int32>(page, "Width"), property<sal_Int32>(page, "Height")},
                          property<sal_Int32>(page, "LeftMargin"),
                          property<sal_Int32>(page, "RightMargin"),
                          property<sal_Int32>(page, "TopMargin")};
        return sheet.size.x > 0 && sheet.size.y > 0 ? std::optional(sheet) : std::nullopt;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

/// How far down its sheet the line of a text position stands, as the word processor has laid it out; nothing without
/// a view. The view cursor measures from the top margin of the first sheet, so the position is taken against the start
/// of its own sheet, and that sheet's first line is taken to stand as far below its top margin as the first sheet's
/// does. The user's cursor is put back where it was.
std::optional<int64_t> laid_out_top(const Reference<css::text::XTextDocument>& document,
                                    const Reference<css::text::XTextRange>& where, int64_t top_margin) {
    const Reference<css::text::XTextViewCursor> cursor = view_cursor(document);
    if (!cursor.is())
        return std::nullopt;
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    // While the view is held still, the view cursor gives the place it had before it moved.
    int locks = 0;
    for (; model->hasControllersLocked() && locks < 100; ++locks)
        model->unlockControllers();
    std::optional<int64_t> top;
    try {
        Reference<css::text::XPageCursor> paging(cursor, UNO_QUERY_THROW);
        const Reference<css::text::XTextRange> start = cursor->getStart();
        const Reference<css::text::XTextRange> end = cursor->getEnd();
        cursor->gotoRange(where, false);
        const sal_Int32 line = cursor->getPosition().Y;
        paging->jumpToStartOfPage();
        const sal_Int32 page_start = cursor->getPosition().Y;
        paging->jumpToFirstPage();
        paging->jumpToStartOfPage();
        const sal_Int32 first_page_start = cursor->getPosition().Y;
        cursor->gotoRange(start, false);
        cursor->gotoRange(end, true);
        top = top_margin + first_page_start + (line - page_start);
    } catch (const Exception&) {
    }
    for (; locks > 0; --locks)
        model->lockControllers();
    return top;
}

/// Where the seal stands on the sheet of its anchor, in hundredths of a millimetre. Seals made before were measured
/// from their paragraph: they are measured from the paragraph as the word processor has laid it out.
std::optional<PagePoint> seal_on_sheet(const Reference<css::text::XTextDocument>& document,
                                       const Reference<css::text::XTextContent>& seal, const Sheet& sheet) {
    namespace Rel = css::text::RelOrientation;
    const PagePoint offset{property<sal_Int32>(seal, "HoriOrientPosition"),
                           property<sal_Int32>(seal, "VertOrientPosition")};
    const sal_Int16 across = property<sal_Int16>(seal, "HoriOrientRelation");
    const sal_Int16 down = property<sal_Int16>(seal, "VertOrientRelation");
    if (across == Rel::PAGE_FRAME && down == Rel::PAGE_FRAME)
        return offset;

    const Reference<css::text::XTextRange> anchor = seal->getAnchor();
    const Reference<css::text::XParagraphCursor> paragraph(anchor->getText()->createTextCursorByRange(anchor),
                                                           UNO_QUERY_THROW);
    const int64_t indent_left = property<sal_Int32>(paragraph, "ParaLeftMargin");
    const int64_t indent_right = property<sal_Int32>(paragraph, "ParaRightMargin");
    const int64_t width = property<css::awt::Size>(seal, "Size").Width;
    PagePoint at;
    if (across == Rel::PAGE_FRAME || across == Rel::PAGE_LEFT) {
        at.x = offset.x;
    } else if (across == Rel::PAGE_PRINT_AREA) {
        at.x = sheet.left_margin + offset.x;
    } else if (across == Rel::PAGE_RIGHT) {
        at.x = sheet.size.x - sheet.right_margin + offset.x;
    } else {
        // The paragraph's own area; a seal aligned in it has no offset of its own.
        const int64_t left = sheet.left_margin + indent_left;
        const int64_t room = sheet.size.x - sheet.right_margin - indent_right - left;
        switch (property<sal_Int16>(seal, "HoriOrient")) {
            case css::text::HoriOrientation::CENTER: at.x = left + (room - width) / 2; break;
            case css::text::HoriOrientation::RIGHT: at.x = left + room - width; break;
            case css::text::HoriOrientation::LEFT: at.x = left; break;
            default: at.x = left + offset.x;
        }
    }
    const bool aligned = property<sal_Int16>(seal, "VertOrient") != css::text::VertOrientation::NONE;
    if (down == Rel::PAGE_FRAME) {
        at.y = offset.y;
    } else if (down == Rel::PAGE_PRINT_AREA) {
        at.y = sheet.top_margin + offset.y;
    } else {
        // Measured from the paragraph's top, or from the anchor's own line.
        if (down == Rel::FRAME || down == Rel::PRINT_AREA)
            paragraph->gotoStartOfParagraph(false);
        const Reference<css::text::XTextRange> reference(paragraph, UNO_QUERY_THROW);
        const auto top = laid_out_top(document, reference, sheet.top_margin);
        if (!top)
            return std::nullopt;
        at.y = *top + (aligned ? 0 : offset.y);
    }
    return at;
}

/// Measures the seal from its sheet rather than from its paragraph. Where a seal stands then no longer depends on how
/// its paragraph is laid out: in the last line of a page, measured from the paragraph, it would reach past the sheet's
/// foot, and the word processor would draw it at the top of the sheet or beyond it.
void place_on_sheet(const Reference<css::text::XTextContent>& seal, PagePoint at) {
    const Reference<XPropertySet> properties(seal, UNO_QUERY_THROW);
    properties->setPropertyValue("IsFollowingTextFlow", Any(false));
    properties->setPropertyValue("HoriOrient", Any(css::text::HoriOrientation::NONE));
    properties->setPropertyValue("VertOrient", Any(css::text::VertOrientation::NONE));
    properties->setPropertyValue("HoriOrientRelation", Any(css::text::RelOrientation::PAGE_FRAME));
    properties->setPropertyValue("VertOrientRelation", Any(css::text::RelOrientation::PAGE_FRAME));
    properties->setPropertyValue("HoriOrientPosition", Any(static_cast<sal_Int32>(at.x)));
    properties->setPropertyValue("VertOrientPosition", Any(static_cast<sal_Int32>(at.y)));
}

}  // namespace

void UnoWriterHost::MoveSeal(int dx, int dy) {
    try {
        const Reference<XPropertySet> seal(m_seal, UNO_QUERY_THROW);
        const auto size = property<css::awt::Size>(seal, "Size");
        const auto sheet = in_body() ? sheet_of(m_document, m_seal->getAnchor()) : std::nullopt;
        const auto from = sheet ? seal_on_sheet(m_document, m_seal, *sheet) : std::nullopt;
        const PagePoint delta{std::lround(dx * kHundredthsPerPixel), std::lround(dy * kHundredthsPerPixel)};
        if (from) {
            place_on_sheet(m_seal, placed_in_page(*from, delta, {size.Width, size.Height}, sheet->size));
            return;
        }
        // A seal in a table cell, or one without a sheet or a layout to measure from, moves within its paragraph and
        // keeps within the text's bounds, so that it stays by its cell.
        const PagePoint was{property<sal_Int32>(seal, "HoriOrientPosition"),
                            property<sal_Int32>(seal, "VertOrientPosition")};
        seal->setPropertyValue("IsFollowingTextFlow", Any(true));
        seal->setPropertyValue("HoriOrient", Any(css::text::HoriOrientation::NONE));
        seal->setPropertyValue("VertOrient", Any(css::text::VertOrientation::NONE));
        seal->setPropertyValue("HoriOrientPosition",
                               Any(static_cast<sal_Int32>(std::max<int64_t>(0, was.x + delta.x))));
        seal->setPropertyValue("VertOrientPosition",
                               Any(static_cast<sal_Int32>(std::max<int64_t>(0, was.y + delta.y))));
    } catch (const Exception&) {
    }
}

void UnoWriterHost::keep_on_sheet() {
    namespace Rel = css::text::RelOrientation;
    if (property<sal_Int16>(m_seal, "HoriOrientRelation") != Rel::PAGE_FRAME ||
        property<sal_Int16>(m_seal, "VertOrientRelation") != Rel::PAGE_FRAME)
        return;
    const auto sheet = sheet_of(m_document, m_seal->getAnchor());
    if (!sheet)
        return;
    const auto size = property<css::awt::Size>(m_seal, "Size");
    const PagePoint from{property<sal_Int32>(m_seal, "HoriOrientPosition"),
                         property<sal_Int32>(m_seal, "VertOrientPosition")};
    if (const PagePoint to = placed_in_page(from, {}, {size.Width, size.Height}, sheet->size); to != from)
        place_on_sheet(m_seal, to);
}

bool UnoWriterHost::in_body() {
    return m_seal->getAnchor()->getText() == m_document->getText();
}

void UnoWriterHost::place_at_anchor() {
    try {
        const auto sheet = in_body() ? sheet_of(m_document, m_seal->getAnchor()) : std::nullopt;
        if (!sheet)
            return;
        const auto top = laid_out_top(m_document, m_seal->getAnchor(), sheet->top_margin);
        if (!top)
            return;
        const auto size = property<css::awt::Size>(m_seal, "Size");
        const int64_t room = sheet->size.x - sheet->left_margin - sheet->right_margin;
        const PagePoint at{sheet->left_margin + (room - size.Width) / 2, *top};
        place_on_sheet(m_seal, placed_in_page(at, {}, {size.Width, size.Height}, sheet->size));
    } catch (const Exception&) {
    }
}

}  // namespace eseal::office
