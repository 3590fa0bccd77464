// The pen tablet's reader before a hostile tablet. The input is a run of input reports, each a length byte and that
// many bytes; a well-formed report is eight bytes with id 2.

#include <algorithm>
#include <cstdlib>

#include "message_catcher.h"
#include "tablet.h"

namespace {

constexpr uint8_t kContact = 0xA1;
constexpr int kMappedHeight = 3072;

/// The raw x and y that the filter has seen since it last started a stroke: a smoothed point never leaves them.
struct Hull {
    void reset() { *this = Hull(); }
    void add(uint16_t x, uint16_t y) {
        low_x = std::min(low_x, x), high_x = std::max(high_x, x);
        low_y = std::min(low_y, y), high_y = std::max(high_y, y);
    }

    uint16_t low_x = UINT16_MAX, high_x = 0, low_y = UINT16_MAX, high_y = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a window of its own, the tablet tells every window.
    MessageCatcher window;
    tablet::Tablet tablet;
    ByteView left(data, size);
    Hull hull;
    bool pen_down = false;
    while (!left.empty()) {
        const size_t length = std::min<size_t>(left[0], left.size() - 1);
        const ByteView report = left.subspan(1, length);
        left = left.subspan(1 + length);
        const size_t seen = window.received().size();
        tablet.handle(report);
        const auto& messages = window.received();
        if (messages.size() - seen > 1)
            std::abort();
        if (report.size() != 8 || report[0] != 2)
            continue;

        const uint16_t x = static_cast<uint16_t>(report[2] | report[3] << 8);
        const uint16_t y = static_cast<uint16_t>(report[4] | report[5] << 8);
        const uint16_t pressure = static_cast<uint16_t>(report[6] | report[7] << 8);
        if (report[1] == 0xB0 || report[1] == 0xB1)
            hull.reset(), pen_down = false;
        if (report[1] != kContact)
            continue;
        // A contact always gives one pen packet, smoothed within the stroke, mapped into the writing area.
        const bool down = pressure >= 43;
        if (down && !pen_down)
            hull.reset();
        pen_down = down;
        hull.add(x, y);
        if (messages.size() != seen + 1)
            std::abort();
        const platform::Message& message = messages.back();
        const auto shown_x = static_cast<uint16_t>(message.wParam >> 16);
        const auto shown_y = static_cast<int>(message.wParam & 0xFFFF);
        const int64_t shown_pressure = message.lParam & ~kTabletPenFlag;
        if ((message.lParam & kTabletPenFlag) != kTabletPenFlag || shown_pressure < 0 ||
            shown_pressure > (down ? pressure - 42 : 0) || shown_x < hull.low_x || shown_x > hull.high_x ||
            shown_y < tablet::map_y(hull.low_y, 0).y || shown_y > tablet::map_y(hull.high_y, 0).y ||
            shown_y > kMappedHeight)
            std::abort();
    }
    return 0;
}
