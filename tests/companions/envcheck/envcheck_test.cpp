#include <gmock/gmock.h>

#include "common/app_folders.h"
#include "environment_check.h"
#include "platform/file.h"
#include "sim/media_devices.h"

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

TEST(EnvironmentCheck, TheCameraMustOpenAndShowAPicture) {
    sim::device_folder();
    EXPECT_EQ(media_host_camera_check(), -10001) << "no camera";
    const sim::CameraFrame scene = sim::CameraFrame::scene(64, 48);
    {
        const sim::Camera busy("cam", "Desk Camera", {scene}, true);
        EXPECT_EQ(media_host_camera_check(), -10004);
    }
    {
        const sim::Camera black("cam", "Desk Camera", {sim::CameraFrame::solid(64, 48, 0, 0, 0)});
        EXPECT_EQ(media_host_camera_check(), -10001);
    }
    const sim::Camera camera("cam", "Desk Camera", {scene});
    EXPECT_EQ(media_host_camera_check(), 0);
    EXPECT_EQ(media_host_camera_check(), 0) << "the first check closed the camera again";
}

}  // namespace
