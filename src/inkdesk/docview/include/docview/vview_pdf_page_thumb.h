#pragma once

#include "docview/page_column_view.h"

/// The side page with a thumbnail of each page. It frames the current page, and a click goes to a page.
/// It renders only while it can be seen.
class VViewPdfPageThumb final : public PageColumnView {
public:
    VViewPdfPageThumb(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent);

    ViewCaption Describe() const override { return {ViewKind::kSidePage, "页面"}; }
    void OnUpdate(int type, intptr_t a, intptr_t b) override;

    /// The page at a point of the layout, or 0.
    int HitTest(QPoint point) const;
    /// Frames the page and scrolls to it unless it is in sight.
    void SelectThumbnail(int page);
    /// 0 while there is none.
    int selected_page() const { return m_selected; }

private:
    void scroll_to_selection();

    void paint_over_pages(QPainter& painter) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    int m_selected = 0;
};
