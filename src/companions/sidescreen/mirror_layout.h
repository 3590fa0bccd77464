#pragma once

#include <QRect>

/// Where the mirror window and its parts go. Small is the size it starts with.
struct MirrorLayout {
    enum class Size { kSmall, kLarge };

    QRect window;
    QRect picture;
    QRect switch_back;
    QRect resize;
};

/// In the bottom right corner of the work area: the screen without its task bar, wherever that is docked.
MirrorLayout mirror_layout(MirrorLayout::Size size, const QRect& work_area);
