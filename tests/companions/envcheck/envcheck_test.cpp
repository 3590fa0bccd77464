#include <gmock/gmock.h>

#include "common/app_folders.h"
#include "environment_check.h"
#include "platform/file.h"

namespace {

TEST(EnvironmentCheck, TheServerIsFoundAtTheHostAndPortOfItsSetting) {
    const struct {
        const char* value;
        const char* host;
        const char* port;
    } cases[] = {
        {"tcp://10.0.0.5:8000", "10.0.0.5", "8000"},
        {"tcp://10.0.0.5:8000 weight=2 retry", "10.0.0.5", "8000"},
        {"tcp://sign.example.com", "sign.example.com", "80"},
        {"127.0.0.1:9", "127.0.0.1", "9"},
    };
    for (const auto& c : cases) {
        const ServerAddress address = server_address_of(c.value);
        EXPECT_EQ(address.host, c.host) << c.value;
        EXPECT_EQ(address.port, c.port) << c.value;
    }
}

TEST(EnvironmentCheck, ACameraThatFailsEndsTheCheckBeforeAnyLibraryIsLoaded) {
    EXPECT_EQ(run_environment_check([] { return 0x05060708; }), 0x05060708);
    EXPECT_FALSE(platform::file_exists(get_log_folder({}) / "QuillorEnvCheck_Client.log"));
}

}  // namespace
