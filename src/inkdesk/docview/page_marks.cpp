/*
 * Maps rectangles from page space to the display's pixels, finds the sign field or signature under
 * a point, and paints both kinds of mark. Hit tests stay in page space and need no display, while
 * painting goes through the page's transform and passes over marks whose page has none. An index
 * returned here is the place in the request's or the caller's list, with -1 for no hit.
 */
#include "page_marks.h"

#include <QPainter>

#include "common/app_folders.h"
#include "common/log.h"
#include "pdfengine/disp_mode.h"

namespace {

PageBox field_box(const SignRequest& request, int index) {
    const auto [left, bottom, right, top] = request.get_sig_pdf_rect(index);
    return {left, bottom, right, top};
}

/// A missing picture draws nothing. Qt keeps the decoded file.
void draw_sign_field_picture(QPainter& painter, const QRect& rect) {
    const QPixmap picture(QString::fromStdString(get_module_folder() / "resource/image/SignField.png"));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the field's rectangle, whatever its own proportions are.
    painter.drawPixmap(rect, picture);
}

void draw_sign_field_frame(QPainter& painter, const QRect& rect) {
    painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(rect);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, "点此签名");
}

}  // namespace

std::optional<QRect> map_pdf_rect_to_wnd(const CDispMode& display, int page, const PageBox& box) {
    // There may be no transform for the page; callers get nothing then, and not an empty
    // rectangle.
    const auto transform = display.page_transform(page);
    return transform ? std::optional(transform->map_to_pixels(box)) : std::nullopt;
}

std::vector<QRect> map_pdf_rects_to_wnd(const CDispMode& display, int page, const std::vector<PageBox>& boxes) {
    const auto transform = display.page_transform(page);
    // The result has one entry for each box, in the same order, so callers can pair them by index.
    // Without a transform the loop does not run and the entries stay null rectangles.
    std::vector<QRect> mapped(boxes.size());
    for (size_t i = 0; transform && i < boxes.size(); ++i)
        mapped[i] = transform->map_to_pixels(boxes[i]);
    return mapped;
}

std::optional<QRect> sign_field_rect(const CDispMode& display, const SignRequest& request, int index) {
    return map_pdf_rect_to_wnd(display, request.get_sig_page(index), field_box(request, index));
}

int sign_field_at(const SignRequest& request, int page, PagePoint point) {
    // Where fields overlap, the one with the lowest index wins, although paint_sign_fields() draws
    // later fields over it.
    for (int index = 0; index < std::ssize(request.sign_fields); ++index)
        if (request.get_sig_page(index) == page && field_box(request, index).contains(point))
            return index;
    return -1;
}

int HitTestSignature(const std::vector<SignatureMark>& signatures, int page, PagePoint point) {
    // The first match wins here too, so the order of the list decides between signatures that
    // overlap.
    for (int index = 0; index < std::ssize(signatures); ++index)
        if (signatures[index].page == page && signatures[index].rect.contains(point))
            return index;
    return -1;
}

void paint_sign_fields(QPainter& painter, const CDispMode& display, const SignRequest& request, bool as_picture) {
    const auto draw = as_picture ? draw_sign_field_picture : draw_sign_field_frame;
    // A field whose page cannot be mapped is passed over without a log entry, and the others are
    // still drawn.
    for (int index = 0; index < std::ssize(request.sign_fields); ++index)
        if (const auto rect = sign_field_rect(display, request, index))
            draw(painter, *rect);
}

void paint_invalid_border(QPainter& painter, const CDispMode& display, const std::vector<SignatureMark>& signatures) {
    for (const SignatureMark& signature : signatures) {
        if (signature.valid)
            continue;
        const auto rect = map_pdf_rect_to_wnd(display, signature.page, signature.rect);
        if (!rect) {
            QZ_LOG(kError) << "map pdf rect to wnd rect failed in paint_invalid_border!";
            continue;
        }
        // Cutting five twelfths off the top and the bottom leaves a bar across the middle, over
        // the full width. At a height of 120 each cut is 50 and the bar is 20 high. Truncation can
        // only make the cuts smaller, so a low rectangle still gets a bar: a height of 10 is cut
        // by 4 twice and leaves 2.
        const int outside_middle_sixth = truncated(rect->height() * 5.0 / 12);
        painter.fillRect(rect->adjusted(0, outside_middle_sixth, 0, -outside_middle_sixth), Qt::black);
    }
}
