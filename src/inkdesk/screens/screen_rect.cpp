#include "screens/screen_rect.h"

#include "common/log.h"

namespace {

/// The size that a position from the request or the settings stands for.
constexpr QSize kGivenSize(1024, 768);

bool has_second_screen(const ScreenChoice& choice) {
    if (choice.screens.size() > 1)
        return true;
    QZ_LOG(kError) << "there is no extend screen";
    return false;
}

/// A position is taken for screen 1, and for screen 0 only when it is the corner of the main screen.
std::optional<QRect> given_position(int index, int left, int top) {
    if (index >= 1 || (index == 0 && left == 0 && top == 0))
        return QRect(QPoint(left, top), kGivenSize);
    return std::nullopt;
}

}  // namespace

ScreenChoice screen_choice(const JsonParam* param, const AppConfig& config, DeviceKind script_device,
                           std::vector<QRect> screens) {
    return {.requested = param ? param->ExtScrLocation : ScreenLocation(),
            .using_left_top = config.UsingLeftTop != 0,
            .reader_left = config.ReaderLeft,
            .reader_top = config.ReaderTop,
            .script_device = script_device,
            .screens = std::move(screens)};
}

std::optional<QRect> get_screen_rect(int index, const ScreenChoice& choice) {
    const ScreenLocation& requested = choice.requested;
    if (requested.Left != kUnset && requested.Top != kUnset) {
        if (auto rect = given_position(index, requested.Left, requested.Top))
            return rect;
    }
    if (choice.using_left_top) {
        if (auto rect = given_position(index, choice.reader_left, choice.reader_top))
            return rect;
    }
    const DeviceKind kind = choice.script_device;
    if (kind == SCREEN_MORGAN10 || kind == SCREEN_YJA || kind == SCREEN_WACOM_300)
        return get_fixed_screen_rect(index, choice);
    if (!has_second_screen(choice))
        return std::nullopt;
    if (index < 0 || index >= std::ssize(choice.screens)) {
        QZ_LOG(kError) << "EnumDisplayDevices failed, screen idx = " << index;
        return std::nullopt;
    }
    return choice.screens[static_cast<size_t>(index)];
}

std::optional<QRect> get_fixed_screen_rect(int index, const ScreenChoice& choice) {
    if (!has_second_screen(choice))
        return std::nullopt;
    QZ_LOG(kInfo) << "screen index is: " << index;
    const QSize main = choice.screens.front().size();
    QRect rect(QPoint(0, 0), main);
    if (index != 0) {
        const QSize fixed = choice.script_device == SCREEN_WACOM_300 ? QSize(1280, 800) : QSize(1024, 600);
        rect = QRect(QPoint(main.width(), 0), fixed);
    }
    QZ_LOG(kInfo) << "left: " << rect.left() << "top: " << rect.top() << "right: " << rect.x() + rect.width()
                  << "bottom:" << rect.y() + rect.height();
    return rect;
}

int choose_sign_screen(int current, int screen_count) {
    if (screen_count <= 1)
        return 0;
    if (current < screen_count - 1) {
        QZ_LOG(kInfo) << "switch to ext screen: idx = " << 1;
        return 1;
    }
    QZ_LOG(kInfo) << "switch to first screen";
    return 0;
}
