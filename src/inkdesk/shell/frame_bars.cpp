#include "frame_bars.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "framework/icons.h"
#include "recent_files.h"

namespace {

constexpr QSize kToolIconSize(24, 24);
constexpr int kLogoSize = 20;
constexpr int kPageNumberWidth = 60;

constexpr std::initializer_list<Command> kZoomInc = {kCmdZoomInc100, kCmdZoom125, kCmdZoom150,
                                                     kCmdZoom200,    kCmdZoom400, kCmdZoom800};
constexpr std::initializer_list<Command> kZoomDec = {kCmdZoomDec100, kCmdZoom75,  kCmdZoom50, kCmdZoom25,
                                                     kCmdZoom12_5,   kCmdZoom7_5, kCmdZoom5};
constexpr std::initializer_list<Command> kMouseModes = {kCmdPanMode, kCmdPointerMode, kCmdSelectMode};
constexpr std::initializer_list<Command> kSigning = {kCmdSignByHand, kCmdSignWithKey, kCmdVerifyDocument};

void fill_with_recent_files(QMenu& menu, const FrameBars::OpenFile& open) {
    menu.clear();
    for (const std::string& path : recent_files())
        menu.addAction(QString::fromStdString(path).replace("&", "&&"), [open, path] { open(path); });
    if (menu.isEmpty())
        menu.addAction("（无）")->setEnabled(false);
}

QAction* make_separator(QWidget* bar) {
    auto* separator = new QAction(bar);
    separator->setSeparator(true);
    return separator;
}

QWidget* make_logo() {
    auto* logo = new QLabel;
    logo->setPixmap(reader_icon("logo").pixmap(kLogoSize));
    logo->setContentsMargins(0, 0, 6, 0);
    return logo;
}

QWidget* make_spring() {
    auto* spring = new QWidget;
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spring;
}

}  // namespace

FrameBars::FrameBars(QMainWindow& frame, const CommandSet& commands, const AppConfig& config,
                     const OpenFile& open_recent)
    : m_commands(commands) {
    if (!config.HideMenubar)
        build_menus(frame, config, open_recent);
    build_toolbar(frame, config);
}

void FrameBars::add(QWidget* bar, std::initializer_list<std::initializer_list<Command>> groups) const {
    for (const auto& group : groups) {
        if (&group != groups.begin())
            bar->addAction(make_separator(bar));
        for (const Command command : group)
            bar->addAction(m_commands.action(command));
    }
}

void FrameBars::build_menus(QMainWindow& frame, const AppConfig& config, const OpenFile& open_recent) {
    QMenuBar* bar = frame.menuBar();

    QMenu* file = bar->addMenu("文件(&F)");
    add(file, {{kCmdOpen}});
    QMenu* recent = file->addMenu("最近打开的文件");
    QObject::connect(recent, &QMenu::aboutToShow,
                     [recent, open_recent] { fill_with_recent_files(*recent, open_recent); });
    add(file, {{kCmdStartPage}, {kCmdCloseDocument, kCmdExit}});

    add(bar->addMenu("编辑(&E)"), {{kCmdCopy, kCmdCopyPagePicture, kCmdSearchWeb}, kMouseModes});

    QMenu* view = bar->addMenu("视图(&V)");
    add(view, {{kCmdPreviousPage, kCmdNextPage}, {kCmdZoomIn, kCmdZoomOut}});
    add(view->addMenu("放大到"), {kZoomInc});
    add(view->addMenu("缩小到"), {kZoomDec});
    add(view, {{kCmdFitWidth, kCmdFitHeight},
               {kCmdRotateClockwise, kCmdRotateCounterClockwise},
               {kCmdAutoScroll, kCmdAutoScrollFaster, kCmdAutoScrollSlower},
               {kCmdTextMode, kCmdTogglePane}});

    add(bar->addMenu("签名(&S)"), {kSigning, {kCmdSwitchScreen}});
    add(bar->addMenu("帮助(&H)"), {{kCmdAbout}});
    if (!config.HideLogo)
        bar->setCornerWidget(make_logo());
}

void FrameBars::build_toolbar(QMainWindow& frame, const AppConfig& config) {
    auto* bar = new QToolBar(&frame);
    bar->setObjectName("commands");
    bar->setMovable(false);
    bar->setIconSize(kToolIconSize);
    m_page_number = new QLabel;
    m_page_number->setObjectName("page_number");
    m_page_number->setAlignment(Qt::AlignCenter);
    m_page_number->setMinimumWidth(kPageNumberWidth);

    add(bar, {{kCmdOpen}, {kCmdPreviousPage}});
    bar->addWidget(m_page_number);
    add(bar, {{kCmdNextPage},
              {kCmdFitWidth, kCmdFitHeight, kCmdZoomOut, kCmdZoomIn},
              {kCmdRotateCounterClockwise, kCmdRotateClockwise},
              kMouseModes,
              {kCmdTextMode, kCmdAutoScroll}});
    bar->addWidget(make_spring());
    add(bar, {kSigning, {kCmdSwitchScreen}});

    const auto button = [&](Command command) {
        return qobject_cast<QToolButton*>(bar->widgetForAction(m_commands.action(command)));
    };
    for (const Command command : kSigning)
        button(command)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto& [command, presets] : {std::pair(kCmdZoomIn, kZoomInc), std::pair(kCmdZoomOut, kZoomDec)}) {
        auto* menu = new QMenu(bar);
        add(menu, {presets});
        button(command)->setMenu(menu);
        button(command)->setPopupMode(QToolButton::MenuButtonPopup);
    }
    frame.addToolBar(bar);
    bar->setHidden(config.HideToolbar);
}

void FrameBars::show_page_number(int page, int count) {
    m_page_number->setText(count > 0 ? QString("%1 / %2").arg(page).arg(count) : QString());
}
