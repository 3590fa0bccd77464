#pragma once

#include "docview/auto_scroller.h"
#include "docview/mouse_modes.h"
#include "docview/page_column_view.h"
#include "docview/page_signing.h"
#include "docview/text_mode_dialog.h"
#include "docview/text_selection.h"
#include "docview/view_zoom.h"
#include "platform/clock.h"

struct PdfLink;

/// A point on one of the pages, in page space.
struct PagePosition {
    int page;
    PagePoint point;
};

/// The view in which a PDF is read and signed: all pages in one column, with the request's sign fields on them.
/// vview_pdf_ctx.cpp holds its display and commands, vview_pdf_ctx_input.cpp the mouse, the pen and the keys.
class VViewPdfCtx final : public PageColumnView, public IPageText {
public:
    VViewPdfCtx(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent,
                const platform::Clock& clock = platform::system_clock());
    ~VViewPdfCtx() override;

    /// Without it the view only shows: it knows of no signatures, and nothing can be signed.
    void set_signing(std::unique_ptr<IPageSigning> signing) { m_signing = std::move(signing); }

    /// The two steps that follow the opening of a document. The second is left out for a copy that has just been
    /// signed, and does nothing when the request has fields already.
    void verify_document(const std::string& path, const std::string& mark);
    void init_sign_fields();

    void Activate() override { setFocus(); }
    void OnUpdate(int type, intptr_t a, intptr_t b) override;

    int GetPageCount() const override;
    std::string GetPageText(int page) const override;

    const DisplaySetting& display_setting() const { return m_setting; }
    void SetDisplay(const DisplaySetting& setting);
    void GoToPage(int page);

    /// The page in the middle of the window; 0 when there are none.
    int current_page() const;
    /// The layout's width, margins included, over the page's width in points.
    double page_zoom(int page) const;
    bool is_page_rotated(int page) const;

    /// From a point of the viewport. Nothing beside or between the pages.
    std::optional<PagePosition> wnd_point_to_pdf(QPoint client) const;

    /// The scroll position as a share of the layout's height. One that is set waits until the view has its size.
    float relative_position() const;
    void set_relative_position(float position);

    MouseModes& mouse_modes() { return m_mouse; }

private:
    /// From the press of the left button to its release, in points of the viewport.
    struct Drag {
        QPoint start;
        QPoint last;
        bool moved = false;
    };

    void run_command(int command);
    void run_signing_command(int command);
    void report_auto_scroll();
    void copy_text() const;
    void copy_page_picture() const;
    void search_web();
    void ShowTextMode();

    ZoomBasis zoom_basis() const;
    void show_position();
    void show_first_sign_field();
    void report_page(int page);

    void on_pen_input(int kind, int64_t position);
    void on_pen_tap(QPoint screen);
    void drag_to(QPoint client);
    void click_at(QPoint client);
    void sign_field_clicked(int index, QPoint client);
    void ShowContextMenu(QPoint client);

    std::vector<SignatureMark> signatures() const;
    std::optional<PdfLink> link_at(const PagePosition& position) const;
    bool is_click_target(QPoint client) const;

    void paint_over_pages(QPainter& painter) override;
    void on_scrolled() override;
    void on_message(const platform::Message& message) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    /// To itself, so that the position is shown once the window has settled.
    static constexpr uint32_t WM_PDFVIEW_SHOWPOS = 1127;
    /// To itself, so that signing does not start inside the pen's report. lParam is a packed point of the viewport.
    static constexpr uint32_t WM_PDFVIEW_SIGNCLICK = 1129;

    const platform::Clock& m_clock;
    DisplaySetting m_setting;
    bool m_laid_out = false;
    QSize m_room;
    std::optional<float> m_pending_position;
    /// The page last gone to or scrolled into the middle. Paging counts from it.
    int m_reported_page = 0;
    bool m_going_to_page = false;

    AutoScroller m_auto_scroll;
    MouseModes m_mouse;
    TextSelection m_selection;
    std::optional<Drag> m_drag;
    std::optional<std::chrono::milliseconds> m_last_pen_tap;

    int m_popup_signature = -1;
    bool m_signing_field = false;
    std::unique_ptr<IPageSigning> m_signing;
};
