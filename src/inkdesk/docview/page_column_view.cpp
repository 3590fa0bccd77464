/*
 * Scrolls, centres and paints a column of pages that a display mode lays out and renders. Each
 * change of layout, size or scroll position leads to a request for the pages now in sight; the
 * worker's message for a finished page then repaints that page's rectangle. Scroll bars, painting
 * and hit testing agree through layout_corner(), the scroll offset less the centring margin.
 * Derived views draw on top in paint_over_pages() and take further messages by overriding
 * on_message().
 */
#include "docview/page_column_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace {

constexpr QColor kBackground(128, 128, 128);
constexpr int kLineStepAcross = 30;
constexpr int kPageStepAcross = 100;

/// A part of an average page's height or, where pages are too small for that, a part of the whole column.
int step_down(const PageLayout& layout, int parts_of_page, int parts_of_column) {
    // Ten pages in a height of 12000 with 10 parts give 1200 / 10 = 120. With 200 pages in 10000
    // and 100 parts, 50 / 100 is 0, so the column's own share is taken: 10000 / 100 = 100. The
    // step is at least 1, even for an empty layout.
    const int step = layout.page_count() > 0 ? layout.height() / layout.page_count() / parts_of_page : 0;
    return step > 0 ? step : std::max(1, layout.height() / parts_of_column);
}

int in_proportion(int offset, int old_length, int new_length) {
    // An offset of 500 in a height of 2000 becomes 750 when the height grows to 3000. Before the
    // first layout the old length is 0, and the view starts at the top left.
    return old_length > 0 ? truncated(static_cast<double>(new_length) / old_length * offset) : 0;
}

}  // namespace

PageColumnView::PageColumnView(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent,
                               std::unique_ptr<CDispMode> display, StepsPerPage steps)
    : QAbstractScrollArea(parent),
      MHQDocView(document, frame),
      m_steps_per_page(steps),
      m_port(this,
             [this](const platform::Message& message) {
                 on_message(message);
                 return 0;
             }),
      m_display(std::move(display)) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    // The two step members are handed over by reference and read at each click, so
    // update_scroll_bars() can change them later without connecting anew.
    set_page_step(horizontalScrollBar(), m_page_step_x);
    set_page_step(verticalScrollBar(), m_page_step_y);

    m_display->set_draws_frames(config().Zoom != 0);
    // The target is set before the worker starts, so that the first page it finishes can already
    // be reported.
    m_display->SetNotifyTarget(m_port.handle(), WM_PDFVIEW_RENDERED);
    m_display->StartWorker(engine);
}

/// Qt's own page step also sets the length of the handle, so it has to stay the size of the window.
void PageColumnView::set_page_step(QScrollBar* bar, const int& step) {
    // Qt emits actionTriggered after moving the slider position but before changing the value. So
    // value() is still the old place, and the position set here replaces Qt's own page step; Qt
    // keeps it within the bar's range.
    connect(bar, &QScrollBar::actionTriggered, this, [bar, &step](int action) {
        if (action == QScrollBar::SliderPageStepAdd)
            bar->setSliderPosition(bar->value() + step);
        else if (action == QScrollBar::SliderPageStepSub)
            bar->setSliderPosition(bar->value() - step);
    });
}

QPoint PageColumnView::scroll_offset() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void PageColumnView::scroll_to(QPoint offset) {
    horizontalScrollBar()->setValue(offset.x());
    verticalScrollBar()->setValue(offset.y());
}

int PageColumnView::center_offset() const {
    return std::max(0, (viewport()->width() - m_display->GetLayoutWidth()) / 2);
}

bool PageColumnView::is_in_sight(int page) const {
    return std::ranges::count(m_display->GetVisiblePages(visible_area()), page) > 0;
}

void PageColumnView::lay_out(const DisplaySetting& setting) {
    // Offset and size are read before SetLayout() replaces the sizes they belong to.
    const QPoint offset = scroll_offset();
    const QSize old_size(m_display->GetLayoutWidth(), m_display->GetLayoutHeight());
    {
        // On the way the offset passes through values that mean nothing.
        const QScopedValueRollback laying_out(m_laying_out, true);
        m_display->SetLayout(setting);
        // The new ranges must be in place before scroll_to(), or the bars would clamp the new
        // offset to the old layout.
        update_scroll_bars();
        scroll_to({in_proportion(offset.x(), old_size.width(), m_display->GetLayoutWidth()),
                   in_proportion(offset.y(), old_size.height(), m_display->GetLayoutHeight())});
    }
    // scrollContentsBy() was muted above, so its request and repaint are made up for here.
    // on_scrolled() is not called for a new layout.
    request_visible_pages();
    viewport()->update();
}

void PageColumnView::update_scroll_bars() {
    const auto fit = [](QScrollBar* bar, int content, int window, int line_step) {
        // The largest offset puts the end of the content at the edge of the window; content that
        // fits leaves a range of 0.
        bar->setRange(0, std::max(0, content - window));
        bar->setPageStep(window);
        bar->setSingleStep(line_step);
    };
    const PageLayout& pages = m_display->layout();
    fit(horizontalScrollBar(), pages.width(), viewport()->width(), std::min(pages.width(), kLineStepAcross));
    fit(verticalScrollBar(), pages.height(), viewport()->height(), step_down(pages, m_steps_per_page.line, 100));
    m_page_step_x = std::min(pages.width(), kPageStepAcross);
    m_page_step_y = step_down(pages, m_steps_per_page.page, 10);
}

void PageColumnView::request_visible_pages() {
    // Set at each request, because the ratio may change when the window moves to another screen.
    m_display->set_pixel_ratio(devicePixelRatioF());
    m_display->RequestPages(visible_area());
}

void PageColumnView::on_message(const platform::Message& message) {
    if (message.number != WM_PDFVIEW_RENDERED)
        return;
    if (const auto place = m_display->GetPageRect(static_cast<int>(message.wParam)))
        viewport()->update(to_qrect(*place).translated(-layout_corner()));
}

void PageColumnView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    // From here on the painter works in layout space, so the exposed area has to be moved by the
    // same corner for Draw().
    painter.translate(-layout_corner());
    m_display->Draw(painter, event->rect().translated(layout_corner()));
    paint_over_pages(painter);
}

void PageColumnView::resizeEvent(QResizeEvent*) {
    // A smaller range can push the offset back, so the bars come first and the request sees the
    // final position.
    update_scroll_bars();
    request_visible_pages();
}

void PageColumnView::mouseMoveEvent(QMouseEvent*) {
    // Moving the mouse over the view is enough to give it the keyboard focus; no click is needed.
    setFocus(Qt::MouseFocusReason);
}

void PageColumnView::scrollContentsBy(int, int) {
    if (m_laying_out)
        return;
    request_visible_pages();
    viewport()->update();
    on_scrolled();
}
