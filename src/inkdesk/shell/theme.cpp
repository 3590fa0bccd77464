#include "theme.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QPalette>
#include <QTranslator>

#include "framework/icons.h"

namespace {

constexpr int kFontPoints = 10;

QPalette light_palette() {
    QPalette palette(QColor(0xF7F8FA), QColor(0xF3F5F8));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xD9DEE6));
    palette.setColor(QPalette::Highlight, QColor(0x2563C9));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, QColor(0x1F2733));
        palette.setColor(QPalette::Disabled, role, QColor(0xA3ABB8));
    }
    return palette;
}

}  // namespace

void apply_theme(QApplication& application) {
    QApplication::setStyle("Fusion");
    QApplication::setPalette(light_palette());
    QApplication::setFont(QFont("WenQuanYi Micro Hei", kFontPoints));
    QApplication::setWindowIcon(reader_icon("logo"));
    auto* translator = new QTranslator(&application);
    if (translator->load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

const char* frame_style_sheet() {
    return R"(
        QMenuBar { background: white; padding: 2px 4px 0; }
        QMenuBar::item { padding: 4px 10px; border-radius: 4px; }
        QMenuBar::item:selected { background: #e8eef8; }

        QToolBar#commands { background: white; border: none; border-bottom: 1px solid #d9dee6; padding: 3px 6px;
                            spacing: 1px; }
        QToolBar#commands::separator { background: #d9dee6; width: 1px; margin: 7px 5px; }
        QToolBar#commands QToolButton { border: none; border-radius: 5px; padding: 3px; }
        QToolBar#commands QToolButton[popupMode="1"] { padding-right: 14px; }
        QToolBar#commands QToolButton:hover { background: #e8eef8; }
        QToolBar#commands QToolButton:pressed, QToolBar#commands QToolButton:checked { background: #d3e1f7; }
        QToolBar#commands QToolButton::menu-button { border: none; width: 13px; }

        QTabBar#documents::tab { height: 32px; padding: 0 6px 0 12px; max-width: 260px; color: #566074;
                                 border-right: 1px solid #d9dee6; border-bottom: 2px solid transparent; }
        QTabBar#documents::tab:hover { background: #e8eef8; }
        QTabBar#documents::tab:selected { background: white; color: #1f2733; border-bottom-color: #2563c9; }
        QTabBar#documents::close-button { image: url(:/icons/close.svg); border-radius: 3px; }
        QTabBar#documents::close-button:hover { background: #d3e1f7; }

        QTreeView#outline::item { padding: 4px 0; }
    )";
}
