// The key pad's reader before a hostile pad. The first byte sets the repeat interval in milliseconds; then each byte
// with its top bit set lets that many (less the bit) milliseconds pass and ticks, and any other begins a report of as
// many bytes as its low four bits say.

#include <algorithm>
#include <cstdlib>

#include "KeyFeed.h"
#include "key_logic.h"
#include "message_catcher.h"
#include "support/wait.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    support::ManualClock clock;
    MessageCatcher window;
    keyfeed::KeyLogic keys(clock);
    const std::chrono::milliseconds interval(data[0]);
    keys.reset(interval);
    keys.set_window(window.handle());
    const int pads = data[0] % 3;
    keys.set_device_count(pads);

    // Every message is the key mask of a report that was read; with no interval each report of keys posts once, and
    // a tick posts at most once, and only with an interval and a pad.
    size_t reports = 0;
    ByteView left(data + 1, size - 1);
    while (!left.empty()) {
        const uint8_t step = left[0];
        left = left.subspan(1);
        if (step & 0x80) {
            clock.sleep_for(std::chrono::milliseconds(step & 0x7F));
            const size_t before = window.received().size();
            keys.tick();
            const size_t posted = window.received().size() - before;
            if (posted > (interval.count() > 0 && pads > 0 ? 1U : 0U))
                std::abort();
            continue;
        }
        const size_t length = std::min<size_t>(step & 0x0F, left.size());
        const ByteView report = left.first(length);
        left = left.subspan(length);
        keys.on_report(report);
        reports += report.size() >= 2 && report[0] == 3;
    }
    const auto& messages = window.received();
    for (const platform::Message& message : messages) {
        if (message.number != kKeyFeedMessage || message.wParam != kKeyFeedTag || message.lParam < 0 ||
            message.lParam > 0xFF)
            std::abort();
    }
    if (interval.count() == 0 && messages.size() != reports)
        std::abort();
    return 0;
}
