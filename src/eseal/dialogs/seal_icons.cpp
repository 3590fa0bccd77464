/*
 * Draws the seal line's icons from SVG paths, so no image files are needed. A menu icon is looked
 * up in a table of colours and paths, the others carry their path in their function, and both end
 * in drawn(), which renders the path at several sizes. Nothing is cached: each call draws again,
 * and as pixmaps are involved, the Qt application must exist by then.
 */
#include "eseal/seal_icons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace eseal {
namespace {

constexpr char kRed[] = "#d2232a";
constexpr char kGreen[] = "#1e8a3c";
constexpr char kBlue[] = "#2b62b0";
constexpr char kAmber[] = "#d98200";

struct Drawing {
    MenuIcon icon;
    const char* colour;
    /// An SVG path in a square of 24 units.
    const char* path;
};

// The paths are stroked and not filled. A full circle takes two half arcs, because an arc cannot
// end where it starts, and a stroke of .2 shows as a dot through its round ends. A MenuIcon
// without an entry gets a null icon from icon_of().
constexpr Drawing kDrawings[] = {
    {MenuIcon::kSeal, kRed,
     "M4 21h16M4 17.5v-2a2 2 0 0 1 2-2h4c0-3-1.7-4-1.7-7a3.7 3.7 0 0 1 7.4 0c0 3-1.7 4-1.7 7h4a2 2 0 0 1 2 2v2z"},
    {MenuIcon::kVerify, kGreen, "M12 2.5l8 3v6c0 5-3.5 8.5-8 10c-4.5-1.5-8-5-8-10v-6zM8.5 12l2.5 2.5l4.5-5"},
    {MenuIcon::kCertificate, kBlue,
     "M12 18H3V4h18v7M7 8.5h10M7 12.5h4M14.5 16a3 3 0 1 0 6 0a3 3 0 1 0-6 0M16 19v3l1.5-1l1.5 1v-3"},
    {MenuIcon::kTime, kBlue, "M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0M12 7v5l3.5 2"},
    {MenuIcon::kRemove, kRed, "M4 6.5h16M9 6.5v-3h6v3M6 6.5l1 14.5h10l1-14.5M10 11v6M14 11v6"},
    {MenuIcon::kPosition, kBlue, "M12 3v18M3 12h18M9 6l3-3l3 3M9 18l3 3l3-3M6 9l-3 3l3 3M18 9l3 3l-3 3"},
    {MenuIcon::kSize, kBlue, "M14 4h6v6M20 4l-7 7M10 20H4v-6M4 20l7-7"},
    {MenuIcon::kProtection, kAmber, "M5 11h14v10H5zM8 11V7a4 4 0 0 1 8 0v4M12 15v2"},
    {MenuIcon::kAbout, kBlue, "M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0M12 11v5.5M12 7.5v.2"},
};

QIcon drawn(const char* colour, const char* path) {
    const QString svg = QStringLiteral(
                            "<svg viewBox='0 0 24 24'><path fill='none' stroke='%1' stroke-width='1.8' "
                            "stroke-linecap='round' stroke-linejoin='round' d='%2'/></svg>")
                            .arg(colour, path);
    // The picture is 24 units wide, so a stroke of 1.8 is 1.2 pixels at size 16 and 3.6 at size
    // 48.
    QSvgRenderer renderer(svg.toUtf8());
    QIcon icon;
    // QIcon scales a pixmap down but not up, so the largest size here is the largest picture a
    // caller can get.
    for (const int size : {16, 32, 48, 128}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon icon_of(MenuIcon icon) {
    for (const Drawing& drawing : kDrawings) {
        if (drawing.icon == icon)
            return drawn(drawing.colour, drawing.path);
    }
    return {};
}

QIcon key_holder_icon() {
    // The pieces are joined into one path; each begins with a move, so no separator is needed
    // between them.
    return drawn(kBlue,
                 "M5 7a4 4 0 1 0 8 0a4 4 0 1 0-8 0M2 21c0-4 3-7 7-7M12 18.5a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0-5 0"
                 "M16.3 16.7L21 12M19.5 13.5l2 2");
}

QIcon show_hide_icon() {
    return drawn(
        kBlue, "M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7s-7.5-2.5-10-7zM9 12a3 3 0 1 0 6 0a3 3 0 1 0-6 0");
}

QIcon options_icon() {
    // Each line stops at the rim of its knob, which would not hide it: the first runs from 4 to
    // 13, the knob spans 13 to 17, and the line goes on from 17 to 20.
    return drawn(kBlue,
                 "M4 6h9M17 6h3M13 6a2 2 0 1 0 4 0a2 2 0 1 0-4 0M4 12h3M11 12h9M7 12a2 2 0 1 0 4 0a2 2 0 1 0-4 0"
                 "M4 18h11M19 18h1M15 18a2 2 0 1 0 4 0a2 2 0 1 0-4 0");
}

QIcon warning_icon() {
    return drawn(kAmber, "M12 3l10 17.5H2zM12 10v4.5M12 17.5v.2");
}

}  // namespace eseal
