/*
 * Draws a label's text itself as at most two separately placed lines. Measuring and painting both
 * split the text through lines(), so the size hint matches what is drawn, and the setters just
 * store a value and request a repaint.
 */
#include "mhqadaptor/rich_static.h"

#include <QPainter>

CRichStatic::CRichStatic(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void CRichStatic::set_text_colour(const QColor& colour) {
    m_text_colour = colour;
    update();
}

void CRichStatic::set_background(std::optional<QColor> colour) {
    m_background = colour;
    update();
}

void CRichStatic::set_draw(bool draw) {
    m_draw = draw;
    update();
}

// "Name\r\nDate\n" loses its last feed, splits at the first remaining one and drops the carriage
// return, giving "Name" and "Date". Further feeds stay inside the second string.
std::pair<QString, QString> CRichStatic::lines() const {
    QString whole = text();
    if (whole.endsWith('\n'))
        whole.chop(1);
    const qsizetype feed = whole.indexOf('\n');
    if (feed < 0)
        return {whole, {}};
    QString first = whole.left(feed);
    if (first.endsWith('\r'))
        first.chop(1);
    return {first, whole.mid(feed + 1)};
}

QSize CRichStatic::sizeHint() const {
    const auto [first, second] = lines();
    const QFontMetrics metrics = fontMetrics();
    const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
    return {width, metrics.height() * (second.isEmpty() ? 1 : 2)};
}

void CRichStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_background)
        painter.fillRect(rect(), *m_background);
    if (!m_draw)
        return;
    const auto [first, second] = lines();
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(m_text_colour);
    // drawText takes the baseline, not the top, hence the ascent: with ascent 12 and height 15 the
    // baselines are at 12 and 27.
    painter.drawText(QPoint(0, metrics.ascent()), first);
    if (!second.isEmpty())
        painter.drawText(QPoint(0, metrics.height() + metrics.ascent()), second);
}
