#include <gmock/gmock.h>

#include "MHQAdaptor.h"
#include "common/base64.h"
#include "common/json.h"
#include "fingerprint.h"
#include "photo.h"
#include "platform/folders.h"
#include "platform/secrets.h"
#include "sim/media_devices.h"
#include "support/home.h"
#include "support/programs.h"
#include "support/session_bus.h"
#include "ui/image.h"

#include <cstdlib>

namespace {

TEST(SignerPhoto, IsOneJpegInTheMediaList) {
    sim::device_folder();
    std::string photos;
    EXPECT_EQ(take_photo(photos), MHQAdaptor::kCameraFailed) << "no camera";

    const sim::Camera camera("cam", "Desk Camera", {sim::CameraFrame::scene(80, 60)});
    ASSERT_EQ(take_photo(photos), 0u);
    const Json::Value media = json::member(json::read(photos).value_or(Json::Value()), "Media");
    ASSERT_EQ(media.size(), 1U);
    const Bytes jpeg = base64_decode(json::text_member(media[0], "Content"));
    EXPECT_THAT(Bytes(jpeg.begin(), jpeg.begin() + 2), testing::ElementsAre(0xFF, 0xD8));
    EXPECT_EQ(json::text_member(media[0], "SubType"), "jpg");
    EXPECT_EQ(json::text_member(media[0], "Hash").size(), 40U);
}

}  // namespace

namespace {

TEST(SignerFingerprint, IsRatedAndKeptAsAPicture) {
    sim::device_folder();
    ASSERT_TRUE(platform::secrets::set("SensorPassword", "0A0B0C0D"));
    const platform::Path folder = support::built_program_folder();
    const support::SessionBus bus;
    EXPECT_FALSE(take_fingerprint(folder, 0, 1)) << "no agent";
    support::Child agent({(folder / "KAVE_Service_Agent").string(), "--sensor-library",
                          (support::sim_folder() / "libKaveAPIEx.so").string()});
    ASSERT_TRUE(support::wait_until([&] {
        return support::run({"dbus-send", "--session", "--print-reply", "--dest=KAVE_Service_Agent.KAVEAgentAPI",
                             "/KAVEAgentAPI", "org.freedesktop.DBus.Peer.Ping"})
                   .status == 0;
    }));
    EXPECT_FALSE(take_fingerprint(folder, 0, 1)) << "no finger";

    for (const auto& [minutiae, rated] : {std::pair{"1", true}, {"0", false}}) {
        const sim::DevicePlug finger("finger", "finger", std::string("minutiae=") + minutiae + "\n");
        const auto print = take_fingerprint(folder, 1000, 1);
        ASSERT_TRUE(print) << minutiae;
        EXPECT_EQ(print->format, "BMP");
        EXPECT_EQ(ui::decode_image(print->image).size(), QSize(256, 288));
        EXPECT_EQ(print->score > 0, rated) << print->score;
    }
}

}  // namespace
