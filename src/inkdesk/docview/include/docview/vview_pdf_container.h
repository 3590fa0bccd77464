#pragma once

#include <QWidget>

#include "framework/doc_view.h"
#include "framework/ui_state.h"

class MHQLeftPane;
class MHQRightPane;
class PDFEngine;
class QSplitter;
class VViewPdfCtx;

/// The tab of a PDF: the navigation pane beside the page view. `Activate` restores how the file was left, and the
/// destructor stores it. With HideLeftPane there is no navigation pane, and side pages have no parent.
///
/// Destroy it, and with it the views that render, before the engine is unloaded.
class VViewPdfContainer final : public QWidget, public MHQDocView {
public:
    VViewPdfContainer(MHQDocument& document, PDFEngine& engine, MHQMainFrame& frame, QWidget* parent);
    ~VViewPdfContainer() override;

    QWidget* GetChildView(ViewKind kind) override;
    void AddChildView(ViewKind kind, MHQDocView& view) override;
    void Activate() override;
    void OnUpdate(int type, intptr_t a, intptr_t b) override;

    PdfUiState GetUiState() const;

private:
    void ApplyUiState(const PdfUiState& state);
    void SaveUiState() const;

    void Expand(bool expand);
    void OnToggle();
    void UpdateLayout();
    int pane_width() const;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    const PDFEngine& m_engine;
    QSplitter* m_splitter;
    MHQLeftPane* m_navigation = nullptr;
    MHQRightPane* m_content;
    VViewPdfCtx* m_page_view = nullptr;
};
