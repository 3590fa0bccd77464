/*
 * Lays out the page view beside an optional navigation pane and keeps the reading position, chosen
 * tab and pane width between openings. The child views have to be added before Activate, which
 * hands the stored state to them. Changes to the pane end in UpdateLayout, which shares out the
 * width. Without a navigation pane m_navigation stays null, and the methods that use it check for
 * that.
 */
#include "docview/vview_pdf_container.h"

#include <QSplitter>

#include "common/log.h"
#include "docview/vview_pdf_ctx.h"
#include "framework/panes.h"
#include "pdfengine/pdf_engine.h"

namespace {

constexpr float kPositionUnits = 1'000'000;

}  // namespace

VViewPdfContainer::VViewPdfContainer(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent)
    : QWidget(parent),
      MHQDocView(document, frame),
      m_engine(engine),
      m_splitter(new QSplitter(this)),
      m_content(new MHQRightPane(m_splitter)) {
    m_splitter->setOpaqueResize(false);
    m_splitter->setChildrenCollapsible(false);
    // The content is the only widget in the splitter at this point. The factor is kept in its size
    // policy, so it still applies after the pane is inserted in front.
    m_splitter->setStretchFactor(0, 1);
    setFocusProxy(m_content);
    if (config().HideLeftPane)
        return;
    m_navigation = new MHQLeftPane("导航栏");
    m_navigation->on_toggle = [this] { OnToggle(); };
    m_navigation->sidebar().on_tab_clicked = [this](int) { Expand(true); };
    m_splitter->insertWidget(0, m_navigation);
}

VViewPdfContainer::~VViewPdfContainer() {
    // Qt deletes the child widgets in the QWidget destructor, which runs after this body, so they
    // can still be asked for their state here.
    SaveUiState();
}

QWidget* VViewPdfContainer::GetChildView(ViewKind kind) {
    if (kind == ViewKind::kContent)
        return m_content;
    return m_navigation ? &m_navigation->sidebar() : nullptr;
}

void VViewPdfContainer::AddChildView(ViewKind kind, MHQDocView& view) {
    if (kind == ViewKind::kContent) {
        m_content->set_client(view.window_widget());
        m_page_view = dynamic_cast<VViewPdfCtx*>(&view);
    } else if (m_navigation) {
        const ViewCaption caption = view.Describe();
        m_navigation->sidebar().AddItem(view.window_widget(), caption.text, caption.kind);
    }
}

void VViewPdfContainer::Activate() {
    // A stored state decides everything. Only without one is the first tab chosen and the pane
    // folded away when the document has no outline.
    if (const auto state = UiState::Load(document().GetPath()))
        return ApplyUiState(*state);
    if (m_navigation)
        m_navigation->sidebar().SelectItem(0);
    if (!m_engine.has_outline())
        Expand(false);
}

void VViewPdfContainer::OnUpdate(int type, intptr_t a, intptr_t) {
    if (type == kUpdateCommand && a == kCmdTogglePane)
        OnToggle();
}

PdfUiState VViewPdfContainer::GetUiState() const {
    const float position = m_page_view ? m_page_view->relative_position() : 0;
    // The position is a fraction of the layout height, stored in millionths: 0.25 becomes 250000.
    // A width of 0 records a folded pane, and ApplyUiState reads it that way.
    return {.yprop = static_cast<uint32_t>(truncated(position * kPositionUnits)),
            .lpai = m_navigation ? m_navigation->sidebar().current_item() : -1,
            .split = static_cast<uint32_t>(m_navigation && m_navigation->expanded() ? pane_width() : 0)};
}

void VViewPdfContainer::ApplyUiState(const PdfUiState& state) {
    if (m_page_view)
        m_page_view->set_relative_position(static_cast<float>(state.yprop) / kPositionUnits);
    if (!m_navigation)
        return;
    if (state.split > MHQLeftPane::kCollapsedWidth) {
        m_navigation->set_expanded_width(truncated(state.split));
        UpdateLayout();
    } else {
        Expand(false);
    }
    m_navigation->sidebar().SelectItem(state.lpai);
}

void VViewPdfContainer::SaveUiState() const {
    UiState::Save(document().GetPath(), GetUiState());
}

int VViewPdfContainer::pane_width() const {
    if (!m_navigation)
        return 0;
    return m_navigation->expanded() ? m_navigation->expanded_width() : MHQLeftPane::kCollapsedWidth;
}

void VViewPdfContainer::Expand(bool expand) {
    if (!m_navigation || m_navigation->expanded() == expand)
        return;
    m_navigation->set_expanded(expand);
    QZ_LOG(kInfo) << "Expand:pane width = " << pane_width();
    // This handle lies between pane and content. It is disabled while the pane is folded, so that
    // the folded width cannot be dragged.
    m_splitter->handle(1)->setEnabled(expand);
    UpdateLayout();
}

void VViewPdfContainer::OnToggle() {
    Expand(m_navigation && !m_navigation->expanded());
}

void VViewPdfContainer::UpdateLayout() {
    const int pane = pane_width();
    QZ_LOG(kInfo) << "UpdateLayout:pane width = " << pane;
    m_splitter->setGeometry(rect());
    // With a width of 1000, a pane of 200 and a handle of 5, the content gets 795. It is never
    // given less than 1, even when the window is narrower than the pane.
    if (m_navigation)
        m_splitter->setSizes({pane, std::max(1, width() - pane - m_splitter->handleWidth())});
}

void VViewPdfContainer::resizeEvent(QResizeEvent*) {
    UpdateLayout();
}

void VViewPdfContainer::showEvent(QShowEvent*) {
    // Reaches the page view as kUpdateShown, which resumes rendering there; hideEvent pauses it.
    document().UpdateAllViews(kUpdateShown, 1, 0);
}

void VViewPdfContainer::hideEvent(QHideEvent*) {
    document().UpdateAllViews(kUpdateShown, 0, 0);
}
