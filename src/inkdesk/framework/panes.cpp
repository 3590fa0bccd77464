/*
 * Arranges a caption bar above the sidebar in one pane, and stretches a client widget over the
 * other. The fold button only calls on_toggle, and set_expanded changes just the flag and the
 * icon, so the width is left to the parent. Each resize then places the children anew.
 */
#include "framework/panes.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "framework/icons.h"

namespace {

constexpr int kCaptionHeight = 32;
constexpr int kCaptionIndent = 12;

}  // namespace

MHQLeftPane::MHQLeftPane(const std::string& caption, QWidget* parent)
    : QWidget(parent),
      m_caption(new QLabel(QString::fromStdString(caption), this)),
      m_toggle(new QToolButton(this)),
      m_sidebar(new CSidebarView(this)) {
    setMinimumWidth(kCollapsedWidth);
    m_caption->setObjectName("pane_caption");
    m_caption->setIndent(kCaptionIndent);
    m_toggle->setAutoRaise(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setToolTip("隐藏/显示侧边栏");
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        if (on_toggle)
            on_toggle();
    });
    set_expanded(true);
}

void MHQLeftPane::set_expanded(bool expanded) {
    m_expanded = expanded;
    m_toggle->setIcon(reader_icon(expanded ? "collapse" : "expand"));
}

void MHQLeftPane::resizeEvent(QResizeEvent*) {
    // Folded, hidden or strip-wide sizes are not remembered: a pane folded from 230 to 32 still
    // reports 230 as its expanded width.
    if (m_expanded && isVisible() && width() > kCollapsedWidth)
        m_expanded_width = width();
    m_caption->setGeometry(0, 0, width() - kCollapsedWidth, kCaptionHeight);
    m_toggle->setGeometry(width() - kCollapsedWidth, 0, kCollapsedWidth, kCaptionHeight);
    m_sidebar->setGeometry(rect().adjusted(0, kCaptionHeight, 0, 0));
}

MHQRightPane::MHQRightPane(QWidget* parent) : QWidget(parent) {
    (new QVBoxLayout(this))->setContentsMargins({});
}

void MHQRightPane::set_client(QWidget* window) {
    layout()->addWidget(window);
    // Focus given to the pane goes on to its client.
    setFocusProxy(window);
}
