/*
 * Shows the pages in one scrolling column and carries out the commands for zoom, navigation,
 * selection, copying and signing. Zoom commands become a DisplaySetting that SetDisplay lays out,
 * while first positioning, resizing and new sign fields all post WM_PDFVIEW_SHOWPOS and meet in
 * show_position. m_reported_page holds the page last announced to the other views and is the base
 * for stepping. Signing is optional: without m_signing there are no signatures and its commands do
 * nothing.
 */
#include "docview/vview_pdf_ctx.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScopedValueRollback>
#include <cmath>

#include "common/log.h"
#include "common/sign_input.h"
#include "docview/sign_field_placement.h"
#include "page_marks.h"
#include "pdfengine/pdf_engine.h"

namespace {

// Translucent, because the highlights are painted over the finished pages and the text has to show
// through.
constexpr QColor kHighlightColour(245, 252, 12, 95);

/// A window that is no higher than this has not reached its real size yet.
constexpr int kUnsettledHeight = 100;

}  // namespace

VViewPdfCtx::VViewPdfCtx(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent,
                         const platform::Clock& clock)
    : PageColumnView(document, engine, frame, parent, std::make_unique<CPdfDispModeContinues>(),
                     {.line = 40, .page = 4}),
      m_clock(clock),
      m_auto_scroll([this](int pixels) { scroll_to(scroll_offset() + QPoint(0, pixels)); }),
      m_mouse(*viewport(), frame),
      m_selection(display()) {
    // A bar that came and went would change the width that the pages are fitted to, and with it the need for itself.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

VViewPdfCtx::~VViewPdfCtx() {
    QZ_LOG(kInfo) << "VViewpdfctx OnDestroy.....";
    // Ends signing while the other members still exist, as they are destroyed only after this
    // body.
    m_signing.reset();
    QZ_LOG(kInfo) << "~VViewPdfCtx destructor";
}

void VViewPdfCtx::verify_document(const std::string& path, const std::string& mark) {
    if (m_signing)
        m_signing->verify_document(path, mark);
    viewport()->update();
}

void VViewPdfCtx::init_sign_fields() {
    // Fields are placed once; a later call leaves the existing list alone.
    if (!request().sign_fields.empty()) {
        QZ_LOG(kInfo) << "sign fields is not empty,return";
        return;
    }
    request().sign_fields =
        place_sign_fields(request().param.SigSettings, engine(), signatures(), config().PrioritySearch == 1);
    // Posted because show_position may now have a first field to scroll to.
    post({WM_PDFVIEW_SHOWPOS});
    viewport()->update();
}

std::vector<SignatureMark> VViewPdfCtx::signatures() const {
    return m_signing ? m_signing->signatures() : std::vector<SignatureMark>();
}

// Commands

void VViewPdfCtx::OnUpdate(int type, intptr_t a, intptr_t b) {
    switch (type) {
        case kUpdateGoToPage: return GoToPage(static_cast<int>(a));
        case kUpdateCommand: return run_command(static_cast<int>(a));
        case kUpdatePenInput: return on_pen_input(static_cast<int>(a), b);
        case kUpdateShown: return set_rendering_paused(a == 0);
        default: return;
    }
}

void VViewPdfCtx::run_command(int command) {
    // The zoom rules get the first look at every command, and those they do not know go on to the
    // switch.
    if (const auto setting = setting_after(command, zoom_basis()))
        return SetDisplay(*setting);
    switch (command) {
        // Steps from the reported page and not from the one in the middle of the view, which may
        // differ after a jump. Beyond either end GoToPage does nothing.
        case kCmdNextPage: return GoToPage(m_reported_page + 1);
        case kCmdPreviousPage: return GoToPage(m_reported_page - 1);
        case kCmdPanMode: return m_mouse.set(MouseMode::kPan);
        case kCmdPointerMode: return m_mouse.set(MouseMode::kPointer);
        case kCmdSelectMode: return m_mouse.set(MouseMode::kSelect);
        case kCmdTextMode: return ShowTextMode();
        case kCmdCopy: return copy_text();
        case kCmdCopyPagePicture: return copy_page_picture();
        case kCmdSearchWeb: return search_web();
        case kCmdAutoScroll: m_auto_scroll.toggle(); return report_auto_scroll();
        case kCmdAutoScrollFaster: m_auto_scroll.faster(); return report_auto_scroll();
        case kCmdAutoScrollSlower: m_auto_scroll.slower(); return report_auto_scroll();
        default: return run_signing_command(command);
    }
}

void VViewPdfCtx::run_signing_command(int command) {
    if (!m_signing)
        return;
    // The index is checked against the present signatures, since their number may have changed
    // since it was set.
    const bool on_signature = m_popup_signature >= 0 && m_popup_signature < std::ssize(signatures());
    if (command == kCmdSignByHand || command == kCmdSignWithKey)
        m_signing->sign_from_toolbar(command == kCmdSignByHand);
    else if (command == kCmdVerifyDocument)
        m_signing->verify_document_command();
    else if (command == kCmdVerifySignature && on_signature)
        m_signing->verify_sig_at(m_popup_signature);
    else if (command == kCmdViewCertificate && on_signature)
        m_signing->view_cert(m_popup_signature);
}

void VViewPdfCtx::report_auto_scroll() {
    frame().send(WM_FRAME_UICHECK, kCmdAutoScroll, m_auto_scroll.running());
}

void VViewPdfCtx::copy_text() const {
    if (const std::string text = m_selection.GetSelectedText(); !text.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void VViewPdfCtx::copy_page_picture() const {
    // Chosen from a menu, the command finds the pointer above the view.
    const int y = std::clamp(viewport()->mapFromGlobal(QCursor::pos()).y(), 0, viewport()->height());
    // Only the height matters for finding the page, so x is left at 0. Without a cached picture
    // the clipboard keeps its content.
    const QImage picture = display().lookup_cache(display().layout().page_at(to_layout({0, y}).y()));
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

void VViewPdfCtx::search_web() {
    if (const std::string text = m_selection.GetSelectedText(); !text.empty()) {
        // The link lives on the stack and travels as a bare pointer, so no receiver may hold on to
        // it after this call.
        const PdfLink link{.destination = web_search_address(config().WebSearch, text)};
        OnCommand(kUpdateFollowLink, reinterpret_cast<intptr_t>(&link));
    }
}

void VViewPdfCtx::ShowTextMode() {
    // Not modal by a loop of its own: the document may be closed from outside while the dialog is up.
    auto* dialog = new CDlgPdfTextMode(*this, m_reported_page, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

int VViewPdfCtx::GetPageCount() const {
    return engine().page_count();
}

std::string VViewPdfCtx::GetPageText(int page) const {
    const auto content = engine().get_page_text(page, U"\r\n");
    return content ? QString::fromStdU32String(content->text).toStdString() : "";
}

// Display and position

ZoomBasis VViewPdfCtx::zoom_basis() const {
    // maximumViewportSize leaves out the horizontal bar, so fitting does not depend on whether
    // that bar is showing.
    return {m_setting, display().GetLayoutWidth(), engine().get_page_info(1).width, maximumViewportSize().width(),
            maximumViewportSize().height()};
}

void VViewPdfCtx::SetDisplay(const DisplaySetting& setting) {
    if (setting == m_setting)
        return;
    m_setting = setting;
    m_laid_out = true;
    // The selection holds boxes in the old layout, so it has to go before the pages are laid out
    // again.
    m_selection.clear();
    m_drag.reset();
    lay_out(setting);
    // The reported page stays as it is while still in sight. Zero means that none has been
    // reported yet, which makes it page 1.
    if (!is_in_sight(m_reported_page))
        report_page(m_reported_page == 0 ? 1 : current_page());
}

void VViewPdfCtx::resizeEvent(QResizeEvent* event) {
    PageColumnView::resizeEvent(event);
    // The horizontal bar's coming and going resizes the viewport too, but leaves the same room.
    if (const QSize room = maximumViewportSize(); std::exchange(m_room, room) != room) {
        QZ_LOG(kInfo) << "Receive onsize msg, wParam = 0, new width = " << room.width()
                      << ", new height = " << room.height();
        post({WM_PDFVIEW_SHOWPOS});
    }
}

void VViewPdfCtx::showEvent(QShowEvent*) {
    // All tabs share the frame's buttons.
    m_mouse.ReportMouseModeUi();
    report_auto_scroll();
}

void VViewPdfCtx::on_message(const platform::Message& message) {
    if (message.number == WM_PDFVIEW_SHOWPOS) {
        show_position();
    } else if (message.number == WM_PDFVIEW_SIGNCLICK) {
        QZ_LOG(kInfo) << "recevied user click sign field message";
        click_at({packed_x(message.lParam), packed_y(message.lParam)});
    } else {
        PageColumnView::on_message(message);
    }
}

void VViewPdfCtx::show_position() {
    // Without any room there is nothing to fit to; the resize that brings some posts the message
    // again.
    if (m_room.isEmpty())
        return;
    ZoomBasis basis = zoom_basis();
    // The configured zoom applies only to the first layout. Later calls keep the current setting
    // and refit it to the room.
    if (!m_laid_out && config().Zoom > 0)
        basis.setting = ZoomTo(config().Zoom, basis);
    SetDisplay(refitted(basis));

    if (config().DocDisplayPos && !request().sign_fields.empty()) {
        QZ_LOG(kInfo) << "display first sign field";
        // The first sign field takes precedence, and the remembered position is given up for good,
        // so a later resize does not jump to it.
        m_pending_position.reset();
        show_first_sign_field();
    } else if (m_pending_position && m_room.height() > kUnsettledHeight) {
        QZ_LOG(kInfo) << "display last close positon";
        // Taken out so that it is used once. In a layout 3000 high, offset 1000 is stored as
        // 333333 millionths and comes back as 999.999, which rounding turns into 1000 again.
        const double position = *std::exchange(m_pending_position, std::nullopt);
        // The position was cut short when it was stored; cutting it again would creep upwards with each opening.
        scroll_to({0, truncated(std::round(display().GetLayoutHeight() * position))});
    }
}

void VViewPdfCtx::show_first_sign_field() {
    // Puts the field's lower edge at the bottom of the view: for a field at 1200, 50 high, in a
    // view of 600, the offset is 650.
    if (const auto field = sign_field_rect(display(), request(), 0))
        scroll_to({0, field->y() + field->height() - viewport()->height()});
}

float VViewPdfCtx::relative_position() const {
    // A position still waiting to be applied is returned as it is. Otherwise closing the document
    // before its first layout would save 0 over the stored place.
    const int height = display().GetLayoutHeight();
    return m_pending_position.value_or(height > 0 ? static_cast<float>(scroll_offset().y()) / static_cast<float>(height)
                                                  : 0);
}

void VViewPdfCtx::set_relative_position(float position) {
    m_pending_position = position;
    post({WM_PDFVIEW_SHOWPOS});
}

void VViewPdfCtx::GoToPage(int page) {
    const auto place = display().GetPageRect(page);
    if (!place)
        return;
    // Where several pages are in sight, the one in the middle is not the one that was asked for.
    const QScopedValueRollback going(m_going_to_page, true);
    scroll_to({0, place->top});
    report_page(page);
}

void VViewPdfCtx::on_scrolled() {
    if (!m_going_to_page)
        report_page(current_page());
}

void VViewPdfCtx::report_page(int page) {
    // The page is checked first, so that a page outside the layout does not overwrite the reported
    // one. Repeats are not announced.
    if (display().GetPageRect(page) && std::exchange(m_reported_page, page) != page)
        OnCommand(kUpdateCurrentPage, page);
}

int VViewPdfCtx::current_page() const {
    const int middle = scroll_offset().y() + viewport()->height() / 2;
    // A document shorter than the view would put the middle below its end, hence the limit.
    return display().layout().page_at(std::min(middle, display().GetLayoutHeight()));
}

double VViewPdfCtx::page_zoom(int page) const {
    const PdfPageInfo info = engine().get_page_info(page);
    // A page lying sideways shows its height as its width: 595 by 842 in a layout 1684 wide gives
    // a zoom of 2.
    const double width = info.lies_sideways() ? info.height : info.width;
    return info.has_size() ? display().GetLayoutWidth() / width : 0;
}

bool VViewPdfCtx::is_page_rotated(int page) const {
    return engine().get_page_info(page).lies_sideways();
}

void VViewPdfCtx::paint_over_pages(QPainter& painter) {
    // Painted first, so that the bars and sign fields lie on top of the highlights.
    for (const QRect& line : m_selection.highlights())
        painter.fillRect(line, kHighlightColour);
    if (m_laid_out)
        paint_invalid_border(painter, display(), signatures());
    paint_sign_fields(painter, display(), request(), config().UIStyle == 1);
}
