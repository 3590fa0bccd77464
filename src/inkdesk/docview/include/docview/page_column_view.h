#pragma once

#include <QAbstractScrollArea>

#include "framework/doc_view.h"
#include "pdfengine/disp_mode.h"
#include "ui/widget_port.h"

/// What the page view and the thumbnails share: a display mode's column of pages, scrolled, centred when it is
/// narrower than the window, and rendered as it comes into sight. It must be destroyed before its engine is unloaded.
class PageColumnView : public QAbstractScrollArea, public MHQDocView {
public:
    const CDispMode& display() const { return *m_display; }
    const PDFEngine& engine() const { return *m_display->engine(); }

    QPoint scroll_offset() const;
    /// Goes as far as the layout allows.
    void scroll_to(QPoint offset);

    int center_offset() const;
    /// Between the viewport's pixels and layout space.
    QPoint to_layout(QPoint client) const { return client + layout_corner(); }
    QPoint to_client(QPoint layout) const { return layout - layout_corner(); }
    QRect visible_area() const { return viewport()->rect().translated(layout_corner()); }
    bool is_in_sight(int page) const;

protected:
    /// Into how many vertical scroll steps the height of an average page is divided.
    struct StepsPerPage {
        int line;
        int page;
    };

    PageColumnView(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent,
                   std::unique_ptr<CDispMode> display, StepsPerPage steps);

    /// Lays the pages out anew. The same spot of the document stays in the top left corner.
    void lay_out(const DisplaySetting& setting);
    void set_rendering_paused(bool paused) { m_display->set_paused(paused); }
    void post(const platform::Message& message) const { platform::post_message(m_port.handle(), message); }

    /// The painter is in layout space.
    virtual void paint_over_pages(QPainter& painter) = 0;
    virtual void on_scrolled() {}
    virtual void on_message(const platform::Message& message);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QPoint layout_corner() const { return scroll_offset() - QPoint(center_offset(), 0); }
    void update_scroll_bars();
    void set_page_step(QScrollBar* bar, const int& step);
    void request_visible_pages();

    StepsPerPage m_steps_per_page;
    int m_page_step_x = 0;
    int m_page_step_y = 0;
    bool m_laying_out = false;
    ui::WidgetPort m_port;
    std::unique_ptr<CDispMode> m_display;
};
