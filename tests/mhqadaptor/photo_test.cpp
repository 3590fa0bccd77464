#include <gmock/gmock.h>

#include "MHQAdaptor.h"
#include "common/base64.h"
#include "common/json.h"
#include "photo.h"
#include "sim/media_devices.h"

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
