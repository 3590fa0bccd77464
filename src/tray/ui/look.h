#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <functional>

/// What the tray's windows share of their look: fonts, colours, the drawn pictures and the frame.
namespace look {

/// The four-digit font codes of the layouts: "0000" plain, "0002" underlined, "0104" bold and larger.
QFont font(const char* code);

const QColor kText{0x00, 0x00, 0x00};
const QColor kLink{0x0f, 0x6e, 0xc0};
const QColor kHeadline{0xCC, 0x00, 0x33};
const QColor kTabHover{0xFF, 0x66, 0x66};
const QColor kSeparator{0xCC, 0xCC, 0xCC};
const QColor kNoticeBar{0xFF, 0xCC, 0xCC};

/// The tray's own picture: a key before a certificate.
QIcon tray_icon();
QPixmap close_button(int width, int height);
QPixmap little_logo();
QPixmap bullet();
QPixmap notice_sign();
QPixmap tab_arrow(bool left);

/// Fills a band of the window from top to bottom with a gradient between the two colours.
void paint_band(QPainter& painter, int top, int height, int width, const QColor& from, const QColor& to);

/// A label that shows its text as it is, never as markup.
QLabel* plain_label(QWidget* parent, const QString& text, const QColor& colour, const QFont& font);
/// Shapes the window without its four corner pixels, as a frame with rounded corners.
void round_corners(QWidget* window);

}  // namespace look

namespace look {

/// A text that acts when clicked, with a hand cursor; its hover colour and font may differ.
class LinkLabel final : public QLabel {
public:
    LinkLabel(QWidget* parent, const QString& text, const QColor& colour, const QFont& font);
    std::function<void()> clicked;
    void set_hover(const QColor& colour, const QFont& font);
    /// The font when the pointer is off the text.
    void set_plain_font(const QFont& font);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void apply(const QColor& colour, const QFont& font);

    QColor m_colour;
    QFont m_font;
    QColor m_hover_colour;
    QFont m_hover_font;
};

/// A picture that acts when clicked.
class PictureButton final : public QLabel {
public:
    PictureButton(QWidget* parent, const QPixmap& picture, const QString& tip);
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace look
