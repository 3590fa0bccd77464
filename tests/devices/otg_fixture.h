#pragma once

#include <gmock/gmock.h>

#include "kaveDll.h"
#include "sim/key_fixture.h"
#include "support/files.h"

constexpr uint32_t kBadArgument = 0xFFFFFFFF;
constexpr uint32_t kTransportFailure = 0x0A000003;

/// A key with the application "app", whose user has logged in.
class OtgKey : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SKF_ConnectDev("K1", &device), SAR_OK);
        ASSERT_EQ(ExterAuth(device, nullptr), 1);
        ASSERT_EQ(SKF_CreateApplication(device, "app", "admin", 5, "12345678", 4, SECURE_USER_ACCOUNT, &app), SAR_OK);
        ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, "12345678", nullptr), SAR_OK);
        key.take_commands();
    }

    void TearDown() override {
        SKF_CloseApplication(app);
        SKF_DisConnectDev(device);
    }

    HCONTAINER new_container(const char* name) {
        HCONTAINER container = nullptr;
        EXPECT_EQ(SKF_CreateContainer(app, name, &container), SAR_OK);
        return container;
    }

    sim::OtgKey key;
    DEVHANDLE device = nullptr;
    HAPPLICATION app = nullptr;
};

/// Calls an export whose last arguments are a buffer and its length as a careful caller does: for the length first,
/// then with a buffer of just that size.
template <typename Byte = uint8_t, typename Export, typename... Arguments>
Bytes fetch(Export function, Arguments... arguments) {
    uint32_t length = 0;
    EXPECT_EQ(function(arguments..., nullptr, &length), SAR_OK);
    Bytes buffer(std::max(length, 1u));
    EXPECT_EQ(function(arguments..., reinterpret_cast<Byte*>(buffer.data()), &length), SAR_OK);
    buffer.resize(length);
    return buffer;
}

inline Bytes pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}
