#include "screen_switch.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "SideScreenWatch.h"
#include "common/log.h"
#include "screens/screen_rect.h"
#include "tab_host.h"

namespace {

std::vector<QRect> system_screens() {
    std::vector<QRect> screens;
    if (QScreen* main = QGuiApplication::primaryScreen())
        screens.push_back(main->geometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.push_back(screen->geometry());
    }
    return screens;
}

/// The area that the mirror copies, worked out each time it copies: right after the move to the signing screen the
/// window manager has not yet placed and sized the frame there, and the document area follows it. Each new area is
/// logged. The mirror may outlive the frame; it then keeps to the screen.
std::function<MirrorRect()> mirrored_area(TabHost& tabs, const QRect& screen) {
    return [tabs = QPointer<TabHost>(&tabs), screen, last = std::optional<QRect>()]() mutable {
        const std::optional<QRect> pages = tabs ? tabs->page_area() : std::nullopt;
        const QRect area = pages ? *pages : screen;
        const MirrorRect source{area.left(), area.top(), area.x() + area.width(), area.y() + area.height()};
        if (area != last)
            QZ_LOG(kInfo) << "monitor pos, l = " << source.left << ", t = " << source.top << ", r = " << source.right
                          << ", b = " << source.bottom;
        last = area;
        return source;
    };
}

}  // namespace

ScreenSwitch::ScreenSwitch(QWidget& frame, TabHost& tabs, ReaderContext& context, std::function<void()> cancel_capture)
    : m_frame(frame), m_tabs(tabs), m_context(context), m_cancel_capture(std::move(cancel_capture)) {}

ScreenSwitch::~ScreenSwitch() {
    close_mirror();
}

bool ScreenSwitch::switch_screen(int index, const JsonParam* param) {
    QZ_LOG(kInfo) << "switch screen idx = " << index;
    const ScreenChoice choice =
        screen_choice(param, m_context.config, m_context.devices.script_device, system_screens());
    const std::optional<QRect> rect = get_screen_rect(index, choice);
    if (!rect) {
        QZ_LOG(kError) << "get screen info failed";
        if (index == 1)
            m_context.messages.show_message_level3("无法切换到手写屏！");
        return false;
    }
    move_to_screen(*rect, index);
    if (index == 1 && !m_context.config.HideMonitorWindow && !m_mirror)
        show_mirror(*rect);
    if (index == 0)
        m_cancel_capture();
    m_frame.update();
    return true;
}

bool ScreenSwitch::move_to_screen(const QRect& rect, int index) {
    m_frame.show();
    m_frame.setGeometry(rect);
    if (m_frame.geometry().topLeft() == rect.topLeft())
        QZ_LOG(kInfo) << "screen pos, l = " << rect.left() << ", t = " << rect.top()
                      << ", r = " << rect.x() + rect.width() << ", b = " << rect.y() + rect.height();
    else
        QZ_LOG(kError) << "move to screen : " << index << " failed, err = the window manager placed it elsewhere";
    if (rect.left() != 0 || rect.top() != 0) {
        m_frame.showMaximized();
        QZ_LOG(kInfo) << "maximize on ext screen";
        return true;
    }
    show_on_main_screen(rect);
    return true;
}

/// As the settings for the title bar, the maximise box, the task bar and staying on top ask.
void ScreenSwitch::show_on_main_screen(const QRect& rect) {
    const AppConfig& config = m_context.config;
    const QScreen* screen = m_frame.screen();
    const QRect work_area = screen ? screen->availableGeometry() : rect;
    const QRect whole = screen ? QRect(rect.topLeft(), screen->geometry().size()) : rect;
    const bool cover = config.CoverTaskBar != 0;
    if (config.HideTitlebar) {
        QZ_LOG(kInfo) << (cover ? "Main screen->No title bar->cover taskbar"
                                : "Main screen->No title bar->Not cover taskbar");
        return cover ? m_frame.showMaximized() : m_frame.setGeometry(work_area);
    }
    if (!cover) {
        QZ_LOG(kInfo) << (config.HideMaxbox ? "Main screen->title bar->no Max box->not cover taskbar"
                                            : "Main screen->title bar->Max box->not cover taskbar");
        return config.HideMaxbox ? m_frame.setGeometry(work_area) : m_frame.showMaximized();
    }
    if (config.InkDeskTopMost)
        QZ_LOG(kInfo) << (config.HideMaxbox ? "Main screen->title bar->no Max box->cover taskbar->topmost"
                                            : "Main screen->title bar->Max box->cover taskbar->topmost");
    else if (!config.HideMaxbox)
        QZ_LOG(kError) << "Main screen->title bar->Max box->cover taskbar->no topmost, failed";
    m_frame.setGeometry(whole);
    m_frame.raise();
}

bool ScreenSwitch::drives_signing_screen() const {
    return is_driven_screen(m_context.devices.script_device);
}

void ScreenSwitch::show_mirror(const QRect& screen) {
    QZ_LOG(kInfo) << "create monitor window";
    m_mirror = std::make_unique<ExtMonitor>();
    std::function<MirrorRect()> source = mirrored_area(m_tabs, screen);
    source();  // logs where it starts
    m_mirror->show_dialog(std::move(source), m_context.main_window);
}

void ScreenSwitch::close_mirror() {
    if (m_mirror && platform::is_window(m_mirror->window()))
        platform::post_message(m_mirror->window(), {WM_FRAME_CLOSEMONITOR, 0, 0});
    m_mirror.reset();
}

void ScreenSwitch::OnSwitchScreen(const JsonParam* param) {
    if (!drives_signing_screen())
        return;
    m_current = choose_sign_screen(m_current, static_cast<int>(QGuiApplication::screens().size()));
    switch_screen(m_current, param);
}

void ScreenSwitch::open_on_signing_screen(const JsonParam* param) {
    m_current = 1;
    switch_screen(m_current, param);
}

void ScreenSwitch::switch_back_to_main_screen(const JsonParam* param) {
    if (!drives_signing_screen()) {
        QZ_LOG(kWarn) << "Sign screen is not connected!";
        return;
    }
    m_current = 0;
    // The pointer stays where the person left it: a desktop program does not move it.
    switch_screen(0, param);
    close_mirror();
}
