#pragma once

#include <gmock/gmock.h>

#include "PadKeyLib.h"
#include "crypto/digest.h"
#include "crypto/sm2.h"
#include "sim/key_fixture.h"
#include "skf_types.h"

constexpr uint32_t kTransportFailure = 0x0A000003;

/// Keeps the pad open for a scope.
struct OpenPad {
    OpenPad() { EXPECT_EQ(openDev(&handle, support::kPatience.count()), SAR_OK); }
    ~OpenPad() {
        int32_t out = 0;
        closeDev(&out);
    }

    void* handle = nullptr;
};

inline uint32_t login(int32_t type, const char* pin) {
    return loginDev(&type, pin);
}

struct EventSignature {
    explicit EventSignature(ByteView signed_data = "evidence", size_t hash_size = 32)
        : data(to_bytes(signed_data)), hash(hash_size, 0x5A) {
        const PadSignInput in{signed_data.data(), static_cast<int32_t>(data.size()), hash.data(),
                              static_cast<int32_t>(hash.size())};
        PadSignatures signatures{.part1 = by_device.data(), .part2 = by_event_key.data()};
        PadEventKey key{event_key.data()};
        result = genKeyPairAndSign(&in, &signatures, &key);
    }

    bool holds(ByteView device_key) const {
        using namespace crypto;
        return result == SAR_OK && sm2::verify_digest(sm2::public_key(event_key).get(), hash, by_event_key) &&
               sm2::verify_digest(sm2::public_key(device_key).get(), digest(Hash::kSm3, concat({data, event_key})),
                                  by_device);
    }

    Bytes data;
    Bytes hash;
    Bytes by_device = Bytes(64);
    Bytes by_event_key = Bytes(64);
    Bytes event_key = Bytes(64);
    uint32_t result;
};
