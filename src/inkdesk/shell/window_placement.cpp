#include "window_placement.h"

#include <QScreen>
#include <QWidget>

#include "platform/key_tree.h"

namespace {

constexpr char kKey[] = R"(Software\inkdesk\mainfrm)";
constexpr char kValue[] = "placement";
constexpr QSize kUsualSize(1024, 768);

Qt::WindowFlags window_flags(const AppConfig& config) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    flags.setFlag(Qt::WindowMinimizeButtonHint, !config.HideMinbox);
    flags.setFlag(Qt::WindowMaximizeButtonHint, !config.HideMaxbox);
    if (config.HideTitlebar)
        flags = Qt::Window | Qt::FramelessWindowHint;
    return flags.setFlag(Qt::WindowStaysOnTopHint, config.InkDeskTopMost);
}

bool restore_placement(QWidget& frame) {
    const auto stored = platform::key_tree::get_text(kKey, kValue);
    return stored && frame.restoreGeometry(QByteArray::fromStdString(*stored));
}

}  // namespace

void show_frame(QWidget& frame, const AppConfig& config) {
    frame.setWindowFlags(window_flags(config));
    const QRect desktop = frame.screen()->availableGeometry();
    frame.resize(kUsualSize.boundedTo(desktop.size()));
    if (config.UsingLeftTop)
        frame.move(config.ReaderLeft, config.ReaderTop);
    else if (config.CoverTaskBar)
        frame.setWindowState(Qt::WindowFullScreen);
    else if (config.HideMaxbox || config.HideTitlebar)
        frame.setGeometry(desktop);  // A window manager does not maximise a window that has no button for it.
    else if (!restore_placement(frame))
        frame.setWindowState(Qt::WindowMaximized);
    frame.show();
}

void save_placement(const QWidget& frame) {
    if (!frame.isFullScreen())
        (void)platform::key_tree::set(kKey, {{kValue, frame.saveGeometry().toStdString()}});
}

void bring_to_front(QWidget& frame) {
    frame.setWindowState(frame.windowState() & ~Qt::WindowMinimized);
    frame.raise();
    frame.activateWindow();
}
