#include <gmock/gmock.h>

#include <dlfcn.h>

#include <cerrno>

#include "KeyCsp.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/library.h"
#include "support/home.h"
#include "support/programs.h"

namespace {

constexpr const char* kProviderKey =
    "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\QPNVCSP RSA Cryptographic Server Provider";

/// The shim installed under `shim_name` beside the simulated provider `provider` (none: no provider).
platform::Library installed(const std::string& shim_name, const std::string& provider = "") {
    const platform::Path folder = platform::make_private_folder(support::home() / "program");
    std::filesystem::copy_file(support::built_program_folder() / "libKeyCsp.so", folder / shim_name);
    if (!provider.empty())
        std::filesystem::copy_file(support::sim_folder() / ("lib" + provider + ".so"),
                                   folder / ("lib" + provider + ".so"));
    return platform::Library::at(folder / shim_name);
}

TEST(KeyCsp, HandsCallsToTheProviderItsNameNames) {
    const auto shim = installed("libSH_QPProvider.so", "qpprovider");
    ASSERT_TRUE(shim) << shim.error();
    CspProvider provider = 0;
    EXPECT_EQ(shim.function<decltype(CPAcquireContext)>("CPAcquireContext")(&provider, "c", 0, nullptr), 1);
    EXPECT_EQ(provider, 0x51U);
    uint8_t random[4] = {};
    EXPECT_EQ(shim.function<decltype(CPGenRandom)>("CPGenRandom")(provider, 4, random), 1);
    EXPECT_THAT(random, testing::Each(0xA5));
    EXPECT_FALSE(shim.function<void>("CPDuplicateKey")) << "not offered";
}

TEST(KeyCsp, WithoutAWholeProviderEveryCallFails) {
    for (const auto& [shim_name, provider] :
         {std::pair{"libsh_qppartial.so", "qppartial"}, {"libsh_absent.so", ""}, {"libKeyCsp.so", "qpprovider"}}) {
        const auto shim = installed(shim_name, provider);
        ASSERT_TRUE(shim) << shim_name;
        CspKey key = 99;
        errno = 0;
        EXPECT_EQ(shim.function<decltype(CPGenKey)>("CPGenKey")(1, 2, 0, &key), 0) << shim_name;
        EXPECT_EQ(key, 0U) << shim_name;
        EXPECT_EQ(errno, kCspNoImplementation) << shim_name;
        if (std::string_view(provider) == "qppartial") {
            const platform::Path refused = support::home() / "program" / "libqppartial.so";
            EXPECT_FALSE(dlopen(refused.c_str(), RTLD_NOW | RTLD_NOLOAD)) << "the refused provider is unloaded again";
        }
        std::filesystem::remove_all(support::home() / "program");
    }
}

TEST(KeyCsp, RegistersWithTheSignatureBesideIt) {
    const auto shim = installed("libsh_qpprovider.so", "qpprovider");
    const auto register_server = shim.function<decltype(DllRegisterServer)>("DllRegisterServer");
    const platform::Path signature = support::home() / "program" / "libsh_qpprovider.sig";
    EXPECT_EQ(register_server(), static_cast<int32_t>(0x80070002)) << "no signature file";
    EXPECT_FALSE(platform::key_tree::exists(kProviderKey));
    ASSERT_TRUE(platform::replace_file(signature, ""));
    EXPECT_NE(register_server(), 0) << "an empty one";
    EXPECT_FALSE(platform::key_tree::exists(kProviderKey));

    ASSERT_TRUE(platform::replace_file(signature, Bytes{0x01, 0x00, 0xFE}));
    ASSERT_EQ(register_server(), 0);
    EXPECT_EQ(platform::key_tree::get_text(kProviderKey, "Image Path"), "libsh_qpprovider.so");
    EXPECT_EQ(platform::key_tree::get_number(kProviderKey, "Type"), 1U);
    EXPECT_EQ(platform::key_tree::get_text(kProviderKey, "Signature"), std::string("\x01\x00\xFE", 3));

    const auto unregister = shim.function<decltype(DllUnregisterServer)>("DllUnregisterServer");
    EXPECT_EQ(unregister(), 0);
    EXPECT_EQ(unregister(), 0);
    EXPECT_FALSE(platform::key_tree::exists(kProviderKey));
}

}  // namespace
