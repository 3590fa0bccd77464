// Draws the toolbar's pictures into a folder, in the two sizes that the office suite asks for.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "eseal/seal_icons.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    QApplication application(argc, argv);
    const std::pair<const char*, QIcon> icons[] = {
        {"add", eseal::icon_of(eseal::MenuIcon::kSeal)},
        {"verify", eseal::icon_of(eseal::MenuIcon::kVerify)},
        {"showhide", eseal::show_hide_icon()},
        {"options", eseal::options_icon()},
    };
    for (const auto& [name, icon] : icons) {
        for (const int size : {16, 26}) {
            const QString file = QString("%1/%2_%3.png").arg(argv[1], name).arg(size);
            if (!icon.pixmap(size, size).toImage().save(file))
                return 1;
        }
    }
    return 0;
}
