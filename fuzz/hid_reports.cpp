// The HID transport before a hostile device. The first byte picks one of four devices, with or without numbered
// reports, of a short or a long input report; then come the device's input reports, each a length byte and that many
// bytes, id first where reports are numbered. Reading hands on each report of the collection's own id at the input
// length, filled up with zeros, and drops the others.

#include <cstdlib>
#include <memory>

#include "HidLink.h"
#include "sim/hid_echo.h"

namespace {

constexpr uint16_t kVendor = 0x1234;

struct Kind {
    uint8_t report_id;
    uint8_t input_length;
};
constexpr Kind kKinds[] = {{0, 6}, {0, 64}, {4, 6}, {4, 64}};

Bytes g_read;
size_t g_wanted = 0;

int32_t take(int32_t byte) {
    g_read.push_back(static_cast<uint8_t>(byte));
    return g_read.size() == g_wanted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto devices = [] {
        std::vector<std::unique_ptr<sim::HidEcho>> made;
        for (size_t i = 0; i < std::size(kKinds); ++i)
            made.push_back(std::make_unique<sim::HidEcho>("hostile" + std::to_string(i), kVendor,
                                                          static_cast<uint16_t>(i), kKinds[i].report_id,
                                                          kKinds[i].input_length, 8));
        return made;
    }();
    if (size == 0)
        return 0;
    const uint16_t which = data[0] % std::size(kKinds);
    const Kind kind = kKinds[which];
    int16_t input = 0;
    int16_t output = 0;
    if (HID_Open(kVendor, which, kind.report_id, 0, &input, &output) != 1 || input != kind.input_length)
        std::abort();

    Bytes expected;
    ByteView left(data + 1, size - 1);
    for (int sent = 0; !left.empty() && sent < 32; ++sent) {
        const size_t length = std::min<size_t>(left[0], left.size() - 1);
        const ByteView report = left.subspan(1, length);
        left = left.subspan(1 + length);
        devices[which]->send(report);
        // As the collection sees it: id first, 0 where reports are not numbered.
        Bytes seen = kind.report_id == 0 ? concat({Bytes{0}, report}) : to_bytes(report);
        if (seen.empty() || seen[0] != kind.report_id || seen.size() > kind.input_length + 1U)
            continue;
        seen.resize(kind.input_length + 1U, 0);
        expected.insert(expected.end(), seen.begin() + 1, seen.end());
    }
    if (!expected.empty()) {
        g_read.clear();
        g_wanted = expected.size();
        if (HID_Read(take, 10000) != 1 || g_read != expected)
            std::abort();
    }
    HID_Close();
    return 0;
}
