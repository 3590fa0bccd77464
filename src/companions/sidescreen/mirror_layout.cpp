/*
 * Computes the fixed pixel layout for either size; only the window's place depends on the work
 * area, the other rectangles count from the window's corner.
 */
#include "mirror_layout.h"

MirrorLayout mirror_layout(MirrorLayout::Size size, const QRect& work_area) {
    const bool small = size == MirrorLayout::Size::kSmall;
    const QSize window = small ? QSize(400, 209) : QSize(1065, 546);
    MirrorLayout layout;
    // QRect::right() is the last pixel, hence the + 1: 1920 × 1040 puts the small window at (1520,
    // 831).
    layout.window =
        QRect(QPoint(work_area.right() + 1 - window.width(), work_area.bottom() + 1 - window.height()), window);
    layout.picture = small ? QRect(9, 20, 379, 173) : QRect(26, 54, 1010, 454);
    layout.switch_back = small ? QRect(370, 4, 22, 12) : QRect(1011, 22, 30, 17);
    layout.resize = small ? QRect(340, 4, 22, 12) : QRect(966, 22, 30, 17);
    return layout;
}
