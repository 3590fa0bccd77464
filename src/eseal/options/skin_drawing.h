#pragma once

#include <QColor>
#include <QRect>

class QPainter;

/// The pixels of the control skin, without any text.
namespace eseal::skin {

struct Look {
    bool disabled = false;
    bool pressed = false;
    bool hot = false;
    bool focused = false;
    bool is_default = false;
    bool checked = false;
    bool indeterminate = false;
    bool read_only = false;
    /// The desktop's colours for dialogs and for the inside of fields.
    QColor face;
    QColor window;
};

inline QRect inside(const QRect& area, int pixels) {
    return area.adjusted(pixels, pixels, -pixels, -pixels);
}

void draw_push_button(QPainter& painter, const QRect& area, const Look& look);
/// A radio button looks the same.
void draw_check_box(QPainter& painter, const QRect& area, const Look& look);
void draw_edit_frame(QPainter& painter, const QRect& area, const Look& look);
void draw_combo_box(QPainter& painter, const QRect& area, const Look& look);

}  // namespace eseal::skin
