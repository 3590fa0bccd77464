#pragma once

#include "framework/document.h"
#include "framework/main_frame.h"

class QWidget;

/// Where a view goes: into the navigation pane, or into the body of a tab.
enum class ViewKind { kSidePage = 1, kContent = 2 };

struct ViewCaption {
    ViewKind kind = ViewKind::kContent;
    std::string text;
};

/// The side of a widget that faces its document and the frame: `class VViewX : public QWidget, public MHQDocView`.
/// A view is made with its parent widget, which owns it.
class MHQDocView {
public:
    MHQDocView(MHQDocument& document, MHQMainFrame& frame);
    MHQDocView(const MHQDocView&) = delete;
    MHQDocView& operator=(const MHQDocView&) = delete;
    virtual ~MHQDocView();

    /// The widget that this view is.
    QWidget* window_widget();

    /// By default a tab page under the document's title.
    virtual ViewCaption Describe() const { return {ViewKind::kContent, m_document.GetTitle()}; }

    /// The parent widget for child views of that kind; null for a view that takes none.
    virtual QWidget* GetChildView(ViewKind) { return nullptr; }
    virtual void AddChildView(ViewKind, MHQDocView&) {}

    /// Called once, when all views of the document exist and its tab has been added.
    virtual void Activate() {}

    /// `type` is an Update.
    virtual void OnUpdate(int /*type*/, intptr_t /*a*/, intptr_t /*b*/) {}
    void OnCommand(int command, intptr_t a = 0, intptr_t b = 0) { m_document.OnCommand(command, a, b); }

    MHQDocument& document() const { return m_document; }
    MHQMainFrame& frame() const { return m_frame; }
    ReaderContext& context() const { return m_frame.context(); }
    const AppConfig& config() const { return context().config; }
    SignRequest& request() const { return m_document.request(); }

private:
    MHQDocument& m_document;
    MHQMainFrame& m_frame;
};
