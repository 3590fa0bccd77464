/*
 * Keeps each view on its document's list from construction until destruction, so updates reach
 * only living views.
 */
#include "framework/doc_view.h"

#include <QWidget>

MHQDocView::MHQDocView(MHQDocument& document, MHQMainFrame& frame) : m_document(document), m_frame(frame) {
    m_document.AddView(this);
}

MHQDocView::~MHQDocView() {
    m_document.RemoveView(this);
}

QWidget* MHQDocView::window_widget() {
    return dynamic_cast<QWidget*>(this);
}
