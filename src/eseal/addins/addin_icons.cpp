// Draws the toolbar's pictures into a folder, in the two sizes that the office suite asks for.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "eseal/seal_icons.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    QApplication application(argc, argv);
    const std::pair<const char*, eseal::MenuIcon> icons[] = {
        {"add", eseal::MenuIcon::kSeal},
        {"verify", eseal::MenuIcon::kVerify},
        {"showhide", eseal::MenuIcon::kPosition},
        {"options", eseal::MenuIcon::kProtection},
    };
    for (const auto& [name, icon] : icons) {
        for (const int size : {16, 26}) {
            const QString file = QString("%1/%2_%3.png").arg(argv[1], name).arg(size);
            if (!eseal::icon_of(icon).pixmap(size, size).toImage().save(file))
                return 1;
        }
    }
    return 0;
}
