/*
 * Draws a strip of tabs and keeps the current tab's widget in the space beside it. Selecting goes
 * through SelectItem, and both it and a resize end in ShowItem, which alone places, shows and
 * hides the page widgets. Painting and mouse presses both use tab_rect, so a tab is hit exactly
 * where it is drawn.
 */
#include "framework/sidebar_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kLongestCaption = 16;
constexpr int kTabPadding = 12;
constexpr int kMarkerWidth = 3;

QString vertical_caption(const std::string& caption) {
    QStringList characters;
    // Splits by code point, so that a character made of two UTF-16 units is not torn apart by the
    // line break.
    for (const char32_t character : QString::fromStdString(caption).toUcs4().mid(0, kLongestCaption))
        characters << QString::fromUcs4(&character, 1);
    return characters.join('\n');
}

}  // namespace

CSidebarView::CSidebarView(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(kStripWidth);
}

int CSidebarView::InsertItem(int index, const std::string& caption, ViewKind kind, bool select) {
    if (index < 0 || index > count())
        index = count();
    m_items.insert(m_items.begin() + index, {vertical_caption(caption), kind});
    // Keeps the same tab current when one is put at or before it: with 2 current, inserting at 1
    // makes it 3. In an empty list m_current stays -1.
    if (index <= m_current)
        ++m_current;
    if (select)
        SelectItem(index);
    update();
    return index;
}

int CSidebarView::AddItem(QWidget* window, const std::string& caption, ViewKind kind) {
    if (!window || window->parentWidget() != this)
        return -1;
    // Not selected yet, because ShowItem needs the window that the next line sets.
    const int index = InsertItem(-1, caption, kind, false);
    m_items[index].window = window;
    SelectItem(index);
    return index;
}

void CSidebarView::SelectItem(int index) {
    if (index < 0 || index >= count())
        return;
    ShowItem(std::exchange(m_current, index), index);
    update();
}

void CSidebarView::ShowItem(int previous, int current) {
    // On a resize both indexes are the same, and the page must not be hidden just to be shown
    // again.
    if (previous >= 0 && previous != current && m_items[previous].window)
        m_items[previous].window->hide();
    if (current < 0 || !m_items[current].window)
        return;
    // A sidebar folded to its strip hides the page but keeps it current, so widening brings it
    // back.
    const bool has_room = width() > kStripWidth;
    if (has_room)
        m_items[current].window->setGeometry(rect().adjusted(kStripWidth, 0, 0, 0));
    m_items[current].window->setVisible(has_room);
}

QRect CSidebarView::tab_rect(int index) const {
    QRect tab(0, 0, kStripWidth, 0);
    for (int i = 0; i <= index; ++i) {
        // Four characters are joined by three line breaks, hence the 1. With a line spacing of 15,
        // that tab is 4 * 15 + 2 * 12 = 84 high.
        const int lines = static_cast<int>(m_items[i].caption.count('\n')) + 1;
        tab = {0, tab.top() + tab.height(), kStripWidth, lines * fontMetrics().lineSpacing() + 2 * kTabPadding};
    }
    return tab;
}

void CSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.fillRect(0, 0, kStripWidth, height(), palette().window());
    painter.fillRect(kStripWidth - 1, 0, 1, height(), palette().midlight());
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tab_rect(i);
        // While folded, no tab is marked as open, since no page is to be seen.
        const bool open = i == m_current && width() > kStripWidth;
        if (open) {
            painter.fillRect(tab, palette().base());
            painter.fillRect(0, tab.top(), kMarkerWidth, tab.height(), palette().highlight());
        }
        painter.setPen(palette().color(open ? QPalette::Highlight : QPalette::WindowText));
        painter.drawText(tab, Qt::AlignCenter, m_items[i].caption);
    }
}

void CSidebarView::resizeEvent(QResizeEvent*) {
    ShowItem(m_current, m_current);
}

void CSidebarView::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < count(); ++i) {
        if (event->button() != Qt::LeftButton || !tab_rect(i).contains(event->position().toPoint()))
            continue;
        SelectItem(i);
        if (on_tab_clicked)
            on_tab_clicked(i);
    }
}
