/*
 * Shows the pages as a column of small pictures and outlines the selected one. A click selects a
 * page and asks the document to go there; the document's news of the current page arrives in
 * OnUpdate and ends in the same SelectThumbnail. That method sends no command itself, so the two
 * directions cannot chase each other. Page 0 stands for no page throughout.
 */
#include "docview/vview_pdf_page_thumb.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kThumbnailWidth = 100;
constexpr int kClickSlack = 4;
constexpr QColor kSelectionColour(255, 153, 0);

}  // namespace

VViewPdfPageThumb::VViewPdfPageThumb(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent)
    : PageColumnView(document, engine, frame, parent, std::make_unique<CPdfDispModeThumb>(), {.line = 10, .page = 1}) {
    // Nothing is rendered until showEvent lifts the pause.
    set_rendering_paused(true);
    lay_out({FitMode::kFixedWidth, kThumbnailWidth});
}

void VViewPdfPageThumb::OnUpdate(int type, intptr_t a, intptr_t) {
    // News that the tab is shown does not end the pause while this widget itself is hidden, for
    // instance behind another sidebar page.
    if (type == kUpdateCurrentPage)
        SelectThumbnail(static_cast<int>(a));
    else if (type == kUpdateShown)
        set_rendering_paused(a == 0 || !isVisible());
}

int VViewPdfPageThumb::HitTest(QPoint point) const {
    const int page = display().layout().page_at(point.y());
    const auto place = display().GetPageRect(page);
    // The slack is sideways only, so a click between two thumbnails belongs to neither.
    return place && to_qrect(*place).adjusted(-kClickSlack, 0, kClickSlack, 0).contains(point) ? page : 0;
}

void VViewPdfPageThumb::SelectThumbnail(int page) {
    if (page == 0)
        return;
    m_selected = page;
    scroll_to_selection();
    viewport()->update();
}

void VViewPdfPageThumb::scroll_to_selection() {
    if (const auto place = display().GetPageRect(m_selected); place && !is_in_sight(m_selected))
        scroll_to({0, place->top});
}

void VViewPdfPageThumb::paint_over_pages(QPainter& painter) {
    if (const auto place = display().GetPageRect(m_selected)) {
        painter.setPen(QPen(kSelectionColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(to_qrect(*place));
    }
}

void VViewPdfPageThumb::mouseReleaseEvent(QMouseEvent* event) {
    const int page = event->button() == Qt::LeftButton ? HitTest(to_layout(event->pos())) : 0;
    if (page == 0)
        return;
    SelectThumbnail(page);
    OnCommand(kUpdateGoToPage, page);
}

void VViewPdfPageThumb::showEvent(QShowEvent*) {
    // The selection may have moved while the view did not have its size yet.
    scroll_to_selection();
    set_rendering_paused(false);
}

void VViewPdfPageThumb::hideEvent(QHideEvent*) {
    set_rendering_paused(true);
}
