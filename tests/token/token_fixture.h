/*
 * Gives a test a connected, authenticated token with a fresh application and a logged-in user.
 * SetUp goes in a fixed order: the bench, the connection, the device authentication that must
 * precede creating an application, then the application and its PIN. TearDown gives the handles
 * back in reverse, after printing the commands of a failed test.
 */
#pragma once

#include <gtest/gtest.h>

#include <iostream>

#include "token_bench.h"

namespace token_test {

constexpr const char* kAdminPin = "admin-pin";
constexpr const char* kUserPin = "123456";
constexpr uint32_t kTries = 3;

/// A token with the application "app", whose user has logged in.
class TokenTest : public testing::Test {
protected:
    explicit TokenTest(Bench::Way way = Bench::Way::kPcsc) : bench(way) {}

    void SetUp() override {
        ASSERT_BENCH_READY(bench);
        bench.take_commands();
        ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &device), SAR_OK);
        ASSERT_EQ(authenticate(device), SAR_OK);
        ASSERT_EQ(
            SKF_CreateApplication(device, "app", kAdminPin, kTries, kUserPin, kTries, SECURE_ANYONE_ACCOUNT, &app),
            SAR_OK);
        ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, nullptr), SAR_OK);
        // Drops the commands of the setup, so that a test's first take_commands shows what the
        // test itself sent.
        bench.take_commands();
    }

    void TearDown() override {
        if (HasFailure() && bench.ready())
            for (const auto& command : bench.take_commands())
                std::cerr << command.bytes.substr(0, 80) << " -> " << command.status << "\n";
        // Either handle may be null here, as SetUp can stop at an assertion before it is set.
        if (app)
            SKF_CloseApplication(app);
        if (device)
            SKF_DisConnectDev(device);
    }

    HAPPLICATION open_app() {
        HAPPLICATION other = nullptr;
        EXPECT_EQ(SKF_OpenApplication(device, "app", &other), SAR_OK);
        return other;
    }

    std::vector<std::string> files(HAPPLICATION application) {
        // One call: each one reads the index again.
        std::string list(1024, '\0');
        uint32_t size = static_cast<uint32_t>(list.size());
        EXPECT_EQ(SKF_EnumFiles(application, list.data(), &size), SAR_OK);
        // Names end in a zero byte, and an empty name ends the list: "a", "b" start at 0 and 2.
        list.resize(size);
        std::vector<std::string> names;
        for (size_t start = 0; start < list.size() && list[start] != '\0';) {
            names.emplace_back(list.c_str() + start);
            start += names.back().size() + 1;
        }
        return names;
    }

    Bench bench;
    DEVHANDLE device = nullptr;
    HAPPLICATION app = nullptr;
};

}  // namespace token_test
