/*
 * Serves writing on the input window itself, where samples come either from the pointer or from
 * the frame as WM_SIGNINPUT messages. start tells the frame which way applies and asks for the
 * device's facts; on_message handles the points and the answer.
 */
#include "screen_pen.h"

#include "common/ini_parser.h"
#include "common/json.h"

namespace {

/// The input window's area is measured in these units, whatever its size in pixels.
constexpr int kSurfaceWidth = 2560;
constexpr int kSurfaceHeight = 1280;
constexpr int kSampleRate = 100;

/// From SCREEN_MORGAN10 on.
constexpr const char* kNames[] = {
    "SCREEN_MORGAN10",   "SCREEN_MORGAN195", "SCREEN_MORGAN215", "SCREEN_MORGAN21",       "SCREEN_EGALAXY195",
    "SCREEN_EGALAXY185", "SCREEN_WACOM10",   "SCREEN_YJA",       "SCREEN_STANDARD_TOUCH", "TAB",
};
// device() indexes kNames by the kind's distance from SCREEN_MORGAN10, so a kind added within this
// range needs its name at the same place.
static_assert(std::size(kNames) == TAB - SCREEN_MORGAN10 + 1);

}  // namespace

bool ScreenPen::start(PenTarget& target) {
    m_target = &target;
    tell_frame(m_frame, SignInput::kCaptureFlag, uses_pointer() ? 0 : 1);
    // CHWInput::begin copies device() right after start, so the Handwriting gets the frame's
    // maximum pressure only if the answer arrives during this call.
    tell_frame(m_frame, SignInput::kDeviceInfo, 0);
    return true;
}

MHQAdaptor::Device ScreenPen::device() const {
    return {kNames[m_kind - SCREEN_MORGAN10], kSampleRate, m_max_pressure, kSurfaceWidth, kSurfaceHeight};
}

void ScreenPen::on_message(const platform::Message& message) {
    if (message.number != WM_SIGNINPUT)
        return;
    const auto what = static_cast<SignInput>(message.wParam & 0xFFFF);
    if (what == SignInput::kPenPoint) {
        const QPointF position(packed_x(message.lParam), packed_y(message.lParam));
        // The upper 16 bits of wParam's low word carry the pressure: 0x0200 there means 512.
        m_target->add_screen_point(position, static_cast<uint16_t>(message.wParam >> 16));
    } else if (what == SignInput::kDeviceInfo && message.lParam != 0) {
        const Json::Value facts = json::read(reinterpret_cast<const char*>(message.lParam)).value_or(Json::Value());
        if (const int maximum = str_to_int(json::text_member(facts, "maxpress"), 0); maximum > 0)
            m_max_pressure = maximum;
    }
}
