// The page view's mouse, pen and keys.

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include "common/log.h"
#include "common/sign_input.h"
#include "docview/vview_pdf_ctx.h"
#include "page_marks.h"
#include "pdfengine/pdf_engine.h"

namespace {

/// A pen that bounces taps twice.
constexpr std::chrono::milliseconds kPenTapPause{1000};

/// The log counts from the corner of page 1.
constexpr QPoint kPageCorner(PageLayout::kMargin, PageLayout::kMargin);

}  // namespace

// The y coordinate alone picks the page, so the rectangle test is what turns away points beside
// it. The transform is checked first, because GetPageRect is dereferenced without a test of its
// own.
std::optional<PagePosition> VViewPdfCtx::wnd_point_to_pdf(QPoint client) const {
    const QPoint point = to_layout(client);
    const int page = display().layout().page_at(point.y());
    const auto transform = display().page_transform(page);
    if (!transform || !to_qrect(*display().GetPageRect(page)).contains(point))
        return std::nullopt;
    return PagePosition{page, transform->unmap(point)};
}

// Where links overlap, the first in the engine's order wins. The result is a copy, so it outlives
// the list that the loop runs over.
std::optional<PdfLink> VViewPdfCtx::link_at(const PagePosition& position) const {
    for (const PdfLink& link : engine().get_page_links(position.page))
        if (link.rect.contains(position.point))
            return link;
    return std::nullopt;
}

// Mirrors the tests of click_at, so that the cursor promises only what a click would do. While a
// signature is being placed, links do not count, since click_at tries placing before links.
bool VViewPdfCtx::is_click_target(QPoint client) const {
    const auto at = wnd_point_to_pdf(client);
    return at && (HitTestSignature(signatures(), at->page, at->point) >= 0 ||
                  sign_field_at(request(), at->page, at->point) >= 0 || (!m_mouse.is_placing() && link_at(*at)));
}

void VViewPdfCtx::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageDown)
        run_command(kCmdNextPage);
    else if (event->key() == Qt::Key_PageUp)
        run_command(kCmdPreviousPage);
    else if (event->key() == Qt::Key_Escape && m_signing)
        m_signing->cancel_signing();
    else
        PageColumnView::keyPressEvent(event);
}

// A press decides nothing yet: whether it was a click is known only on release. The selection
// starts in layout coordinates, while the drag is kept in those of the viewport.
void VViewPdfCtx::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = Drag{event->pos(), event->pos()};
    m_selection.begin(to_layout(event->pos()));
    viewport()->update();
}

void VViewPdfCtx::mouseMoveEvent(QMouseEvent* event) {
    PageColumnView::mouseMoveEvent(event);
    if (m_drag && event->buttons().testFlag(Qt::LeftButton))
        drag_to(event->pos());
    else
        m_mouse.show_cursor(is_click_target(event->pos()));
}

void VViewPdfCtx::drag_to(QPoint client) {
    // Stores the new point and yields the previous one, so that each event scrolls only by the
    // step since the last. Moving from y = 200 to 190 adds 10 to the offset, and the page follows
    // the pointer.
    const QPoint last = std::exchange(m_drag->last, client);
    if (m_mouse.mode() == MouseMode::kPan) {
        scroll_to(scroll_offset() + last - client);
    } else if (m_mouse.mode() == MouseMode::kSelect) {
        m_selection.extend_to(to_layout(client));
        viewport()->update();
    } else {
        // Outside pan and select, `moved` stays false, so a release after a slip of the hand still
        // counts as a click.
        return;
    }
    // Once set, `moved` stays set: bringing the pointer back to the start does not turn a drag
    // into a click.
    m_drag->moved |= (client - m_drag->start).manhattanLength() >= QApplication::startDragDistance();
}

// m_drag is emptied before click_at runs, because signing may run event loops in which further
// mouse events arrive. A left release without a press before it does nothing.
void VViewPdfCtx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        return ShowContextMenu(event->pos());
    if (event->button() != Qt::LeftButton)
        return;
    // A pan or a selection that happens to end on a sign field does not ask for a signature.
    if (const auto drag = std::exchange(m_drag, std::nullopt); drag && !drag->moved)
        click_at(event->pos());
}

// The order of the tests is the priority: an existing signature, then a field to be signed, then
// placing, then a link. A point outside the pages does nothing and leaves the placing mode on.
void VViewPdfCtx::click_at(QPoint client) {
    const auto at = wnd_point_to_pdf(client);
    if (!at)
        return;
    if (const int signature = HitTestSignature(signatures(), at->page, at->point); signature >= 0) {
        m_signing->verify_sig_at(signature);
    } else if (const int field = sign_field_at(request(), at->page, at->point); field >= 0) {
        sign_field_clicked(field, client);
    } else if (m_mouse.is_placing() && m_signing) {
        // Read before the mode goes back to panning, which would lose it. Each placing command is
        // thus good for one click.
        const bool handwritten = m_mouse.mode() == MouseMode::kPlaceHandwriting;
        m_mouse.set(MouseMode::kPan);
        m_signing->place_signature(at->page, at->point, handwritten);
    } else if (const auto link = link_at(*at)) {
        // The pointer is to a local copy, so a receiver must not keep it after the call.
        OnCommand(kUpdateFollowLink, reinterpret_cast<intptr_t>(&*link));
    }
}

void VViewPdfCtx::sign_field_clicked(int index, QPoint client) {
    if (m_signing_field) {
        QZ_LOG(kInfo) << "sign from page is in process";
        return;
    }
    const QPoint logged = client - kPageCorner;
    QZ_LOG(kInfo) << "sign field pos, x = " << logged.x() << ", y = " << logged.y();
    if (!m_signing)
        return;
    // Signing runs event loops of its own, in which the document may be closed.
    const QPointer<VViewPdfCtx> alive(this);
    // A click that arrives while sign_from_page is still running ends at the test above instead of
    // starting a second signing.
    m_signing_field = true;
    m_signing->sign_from_page(index);
    if (alive) {
        m_signing_field = false;
        viewport()->update();
    }
}

void VViewPdfCtx::ShowContextMenu(QPoint client) {
    if (config().HidePopMenu) {
        QZ_LOG(kInfo) << "User set not show popup menu";
        return;
    }
    const QPoint screen = viewport()->mapToGlobal(client);
    // The selection comes first: a right click inside it offers copying even over a signature.
    if (m_selection.contains(to_layout(client)))
        return frame().ForwardToPdfBar({kCmdCopy}, screen);

    const auto at = wnd_point_to_pdf(client);
    // Remembered because the menu hands on commands without a position. A click beside any
    // signature resets it to -1.
    m_popup_signature = at ? HitTestSignature(signatures(), at->page, at->point) : -1;
    if (m_popup_signature >= 0)
        frame().ForwardToPdfBar({kCmdVerifySignature, kCmdViewCertificate}, screen);
    else
        frame().ForwardToPdfBar({kCmdPreviousPage, kCmdNextPage}, screen);
}

void VViewPdfCtx::on_pen_input(int kind, int64_t position) {
    // The request's own scroll range goes before the configured one, unless it is unset.
    const int range = request().param.ScrollRange == kUnset ? config().ScrollRange : request().param.ScrollRange;
    const QPoint step(0, truncated(range));
    switch (kind) {
        case kPenScrollUp: QZ_LOG(kInfo) << "scroll up"; return scroll_to(scroll_offset() - step);
        case kPenScrollDown: QZ_LOG(kInfo) << "scroll down"; return scroll_to(scroll_offset() + step);
        case kPenTap: return on_pen_tap({packed_x(position), packed_y(position)});
        default: QZ_LOG(kError) << "wrong param = " << kind;
    }
}

// Only sign fields answer to the pen here; a tap on a link or a finished signature is logged and
// dropped.
void VViewPdfCtx::on_pen_tap(QPoint screen) {
    const QPoint client = viewport()->mapFromGlobal(screen);
    const QPoint logged = to_layout(client) - kPageCorner;
    QZ_LOG(kInfo) << "clicked screen, pt.x = " << screen.x() << ", y = " << screen.y();
    QZ_LOG(kInfo) << "clicked screen, pt.x = " << logged.x() << ", y = " << logged.y();

    // A tap on the toolbar must not reach a field that is scrolled out of sight behind it.
    const auto at = viewport()->rect().contains(client) ? wnd_point_to_pdf(client) : std::nullopt;
    if (!at) {
        QZ_LOG(kInfo) << "the click position is wrong";
        return;
    }
    QZ_LOG(kInfo) << "clicked screen on page, pdf point x = " << at->point.x << ", y = " << at->point.y;
    if (sign_field_at(request(), at->page, at->point) < 0)
        return;
    QZ_LOG(kInfo) << "clicked screen on sign field";
    QZ_LOG(kInfo) << "pen click sign field, x = " << logged.x() << ", y = " << logged.y();

    const std::chrono::milliseconds now = m_clock.ticks();
    // The pause runs from the last accepted tap, as refused ones do not renew it. Of taps at 0,
    // 600 and 1100 ms, the first and the third pass; one at exactly 1000 ms would not.
    if (m_last_pen_tap && now - *m_last_pen_tap <= kPenTapPause)
        return;
    m_last_pen_tap = now;
    // Carries the viewport position and no field index, so the handler has to find the field
    // again.
    post({WM_PDFVIEW_SIGNCLICK, 0, pack_position(client.x(), client.y())});
}
