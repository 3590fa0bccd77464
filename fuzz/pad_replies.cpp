// The pad library before a hostile device. The first byte picks a call; the rest are the device's replies.
// The same bytes serve as its report descriptor.

#include "PadKeyLib.h"
#include "devices/hid.h"
#include "hostile_device.h"

namespace {

void ask_information(int32_t kind) {
    Buffer text(128);
    PadBuffer out{text};
    getDevInfo(nullptr, &kind, &out);
}

// The parameter decays to a function pointer, so both key calls must share one signature. pad is a
// copy: a change made through &pad does not reach the caller's handle.
void ask_key(decltype(ReadDevKey) function, void* pad) {
    Buffer point(64);
    PadBuffer out{point};
    function(&pad, &out);
}

uint32_t log_in(int32_t type) {
    return loginDev(&type, "PIN");
}

// One 64-byte buffer serves as both inputs, both signature parts and the event key, so output may
// overwrite input.
void sign() {
    Buffer part(64);
    const PadSignInput input{part, 1, part, 32};
    PadSignatures signatures{.part1 = part, .part2 = part};
    PadEventKey event_key{part};
    genKeyPairAndSign(&input, &signatures, &event_key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HostileDevice device;
    static void* pad = nullptr;
    if (!pad && openDev(&pad, 60) != 0)
        std::abort();
    // Takes the whole input, the choosing byte included, and runs even when it is empty.
    platform::parse_report_descriptor({data, size});

    // The lambdas need no capture for pad, as it is static. Logging in comes first and uses up
    // replies before the calls after it, which run even if it fails.
    const std::function<void()> calls[] = {
        [] { ask_information(kPadSerialNumber); },
        [] { ask_information(kPadCosVersion); },
        [] { ask_key(genDeviceKeyPair, pad); },
        [] { ask_key(ReadDevKey, pad); },
        [] { initDev("so", "user"); },
        [] { log_in(kPadUserPin), sign(); },
        [] { log_in(kPadSoPin), changePass("PIN", "new"), unlockUserPass("user"); },
    };
    if (size > 0) {
        device.will_reply({data + 1, size - 1});
        calls[data[0] % std::size(calls)]();
    }
    return 0;
}
