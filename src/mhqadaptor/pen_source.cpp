/*
 * Chooses the PenSource that serves a device kind, and packs notices to the frame into
 * WM_SIGNINPUT messages, with the subject in wParam and its value in lParam.
 */
#include "pen_source.h"

#include "pad_pen.h"
#include "screen_pen.h"
#include "tablet_pen.h"

std::unique_ptr<PenSource> PenSource::of_kind(DeviceKind kind, platform::WindowHandle frame) {
    if (is_signing_screen(kind))
        return std::make_unique<ScreenPen>(kind, frame);
    if (kind == PAD_KAVE)
        return std::make_unique<PadPen>();
    if (kind == PAD_PENTAB)
        return std::make_unique<TabletPen>();
    return nullptr;
}

void tell_frame(platform::WindowHandle frame, SignInput what, int64_t value) {
    platform::send_message(frame, {WM_SIGNINPUT, static_cast<uint64_t>(what), value});
}
