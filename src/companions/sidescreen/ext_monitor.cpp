/*
 * Shows a live copy of a part of the desktop in a frameless window that stays on top. A timer
 * drives refresh(), which asks the source for the area, grabs it, draws the pointer on it and
 * keeps the result for paintEvent. ExtMonitor only creates the window and remembers its handle;
 * the window then lives on its own until a button or a message closes it. Word goes back to the
 * reader's frame as a posted message, and comes in through m_port.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "SideScreenWatch.h"
#include "common/app_config.h"
#include "common/app_folders.h"
#include "common/log.h"
#include "mirror_layout.h"
#include "ui/widget_port.h"

namespace {

constexpr uint32_t kCannotStart = 0x09020001;
constexpr int kRefreshMs = 100;
const QColor kFrameColour(0x2B, 0x57, 0x9A);

/// The library's log, from the settings beside it, from the first mirror to the end of the process. Without the
/// settings the library cannot work, and the program ends.
class Module {
public:
    Module() {
        AppConfig config;
        if (get_module_folder().empty() || !config.load(get_module_folder() / "AppConfig.ini")) {
            std::fprintf(stderr, "SideScreenWatch cannot start: 0x%08X\n", kCannotStart);
            std::abort();
        }
        config.read_values();
        // False when the process already had a log; then neither the start nor the end line is
        // written here.
        m_own_log = !QZLog::current() && open_module_log("ExtMonitor.log", config.CachePath);
        if (m_own_log)
            QZ_LOG(kInfo) << "Start to log......";
    }
    // The log itself is never destroyed, so it still takes the last line while the process ends.
    ~Module() {
        if (m_own_log)
            QZ_LOG(kInfo) << "Finish to logging......";
    }

private:
    bool m_own_log = false;
};

// The static is built on the first call alone, so later mirrors do not read the settings again.
void start_library() {
    static const Module module;
}

// Drawn at the 30 × 17 of the large buttons; the icon size set in lay_out has it scaled down to 22
// × 12 for the small ones.
QIcon drawn_icon(bool switch_back) {
    QPixmap pixmap(30, 17);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    if (switch_back) {
        QPainterPath arrow;  // back to the main screen
        arrow.moveTo(22, 4);
        arrow.lineTo(22, 11);
        arrow.lineTo(8, 11);
        painter.drawPath(arrow);
        painter.drawLine(8, 11, 12, 7);
        painter.drawLine(8, 11, 12, 15);
    } else {
        painter.drawRect(9, 3, 12, 10);  // the other size
        painter.drawLine(9, 6, 21, 6);
    }
    return QIcon(pixmap);
}

// Has no parent and deletes itself once closed, so no pointer to it may be kept; callers get its
// handle.
class CMonitorDlg final : public QWidget {
public:
    CMonitorDlg(std::function<MirrorRect()> source, platform::WindowHandle notify)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_source(std::move(source)),
          m_notify(notify),
          m_port(this, [this](const platform::Message& message) { return on_message(message); }) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle("签名屏");
        setup_button(m_switch_back, true, "回收", [this] { switch_back(); });
        setup_button(m_resize, false, "还原", [this] {
            m_size = m_size == MirrorLayout::Size::kSmall ? MirrorLayout::Size::kLarge : MirrorLayout::Size::kSmall;
            lay_out();
        });
        connect(&m_timer, &QTimer::timeout, this, [this] { refresh(); });
        lay_out();
    }

    platform::WindowHandle handle() const { return m_port.handle(); }

protected:
    // The first copy comes one interval after showing, and until then paintEvent fills the picture
    // with black.
    void showEvent(QShowEvent*) override { m_timer.start(kRefreshMs); }

    // Draws the copy that refresh() kept, stretched to the picture rectangle whatever the shape of
    // the source. The title keeps to the left half of the strip above, away from the buttons.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kFrameColour);
        painter.setPen(Qt::white);
        painter.drawText(QRect(8, 0, width() / 2, m_layout.picture.top()), Qt::AlignVCenter, "签名屏");
        if (!m_copy.isNull())
            painter.drawPixmap(m_layout.picture, m_copy);
        else
            painter.fillRect(m_layout.picture, Qt::black);
    }

private:
    template <typename Action>
    void setup_button(QToolButton* button, bool switch_back, const char* text, Action action) {
        button->setIcon(drawn_icon(switch_back));
        button->setToolTip(text);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, action);
    }

    // Runs at the start and on each change of size, so the window goes back to the corner of the
    // work area as it is then. Without a primary screen it reckons with 1024 × 768.
    void lay_out() {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QRect screen = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
        QZ_LOG(kInfo) << "Primary screen pos[0 0 " << screen.width() << " " << screen.height() << "]";
        m_layout = mirror_layout(m_size, primary ? primary->availableGeometry() : screen);
        setGeometry(m_layout.window);
        m_switch_back->setGeometry(m_layout.switch_back);
        m_resize->setGeometry(m_layout.resize);
        m_switch_back->setIconSize(m_layout.switch_back.size());
        m_resize->setIconSize(m_layout.resize.size());
        update();
    }

    // Each early return leaves the last good copy on view.
    void refresh() {
        const MirrorRect area = m_source();
        // The right and bottom edges lie just outside the area: {1920, 0, 3840, 1080} is 1920 ×
        // 1080. Equal or reversed edges make it empty.
        const QRect source(area.left, area.top, area.right - area.left, area.bottom - area.top);
        if (source.isEmpty())
            return;
        QScreen* screen = QGuiApplication::screenAt(source.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // grabWindow counts from the corner of the screen, not of the desktop: on a screen at
        // (1920, 0), an area at (2000, 100) starts at (80, 100).
        const QPoint origin = source.topLeft() - screen->geometry().topLeft();
        QPixmap copy = screen->grabWindow(0, origin.x(), origin.y(), source.width(), source.height());
        if (copy.isNull())
            return;
        draw_pointer(copy, source);
        m_copy = copy;
        update(m_layout.picture);
    }

    /// The mouse pointer, where it is, as the person in front of the signing screen sees it.
    static void draw_pointer(QPixmap& copy, const QRect& source) {
        // Turns a desktop position into one within the copy: a pointer at (2100, 300) over an area
        // at (1920, 0) lands at (180, 300).
        const QPoint at = QCursor::pos() - source.topLeft();
        if (!QRect(QPoint(), source.size()).contains(at))
            return;
        QPainter painter(&copy);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tip comes first, right at the pointer's position; the rest reaches 12.5 to the right
        // and 20 down, and is cut off at the edge of the copy.
        const QPointF arrow[] = {at,
                                 at + QPointF(0, 17),
                                 at + QPointF(4.5, 13),
                                 at + QPointF(8, 20),
                                 at + QPointF(10.5, 19),
                                 at + QPointF(7.5, 12),
                                 at + QPointF(12.5, 12)};
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawPolygon(arrow, std::size(arrow));
    }

    // Posting lets the click finish without waiting for the frame to act. The mirror closes even
    // when that frame has gone.
    void switch_back() {
        if (platform::is_window(m_notify)) {
            m_timer.stop();
            platform::post_message(m_notify, {WM_FRAME_SWITCHBACK, 0, 0});
        }
        close();
    }

    // The request to close counts only while m_notify still names a window; any message is
    // answered with 0.
    int64_t on_message(const platform::Message& message) {
        if (message.number == WM_FRAME_CLOSEMONITOR && platform::is_window(m_notify)) {
            m_timer.stop();
            close();
        }
        return 0;
    }

    std::function<MirrorRect()> m_source;
    platform::WindowHandle m_notify;
    MirrorLayout::Size m_size = MirrorLayout::Size::kSmall;
    MirrorLayout m_layout;
    QToolButton* m_switch_back = new QToolButton(this);
    QToolButton* m_resize = new QToolButton(this);
    QTimer m_timer;
    QPixmap m_copy;
    // Declared last, so it is destroyed first, before the timer and the handle that its callback
    // uses.
    ui::WidgetPort m_port;
};

}  // namespace

ExtMonitor::ExtMonitor() {
    start_library();
}

int ExtMonitor::show_dialog(const MirrorRect& source, platform::WindowHandle notify) {
    // Captured by value, since the mirror goes on asking for the area after this call has
    // returned.
    return show_dialog([source] { return source; }, notify);
}

int ExtMonitor::show_dialog(std::function<MirrorRect()> source, platform::WindowHandle notify) {
    if (!QGuiApplication::instance() || !source) {
        QZ_LOG(kError) << "create monitor failed";
        return -1;
    }
    auto* dialog = new CMonitorDlg(std::move(source), notify);
    dialog->show();
    // A further mirror overwrites the handle, while the earlier window stays open.
    m_window = dialog->handle();
    return 0;
}
