#include <gtest/gtest.h>

#include "eseal/control_base.h"
#include "eseal/pic_mgr.h"
#include "eseal/seal_file.h"
#include "platform/text.h"
#include "ui/image.h"

using namespace eseal;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

/// 100 by 60 and red, with two nearly white pixels in the top row.
Bytes red_picture() {
    QImage image(100, 60, QImage::Format_RGB32);
    image.fill(qRgb(200, 10, 10));
    image.setPixel(1, 0, qRgb(253, 254, 254));
    image.setPixel(2, 0, qRgb(252, 253, 254));
    return ui::encode_image(image, ui::ImageFormat::kBmp);
}

QRect area_of(const CPicMgr& holder, uint32_t colour) {
    QRect area;
    for (int y = 0; y < holder.size().height; ++y) {
        for (int x = 0; x < holder.size().width; ++x)
            area |= holder.pixel(x, y) == colour ? QRect(x, y, 1, 1) : QRect();
    }
    return area;
}

}  // namespace

TEST(SignatureText, BlockBytes) {
    EXPECT_EQ(to_hex(ContentBlock{"abc", {1, 2, 3}}.joined()), "5B607E5D6162635B607E5D415149445B607E5D");
}

TEST(SignatureText, SplitsLeniently) {
    const std::pair<std::string, const char*> cases[] = {
        {"s````k````c````t````n````a`b````c", "s|k|c|t|n|a`b````c"},
        {"s````k````c`xyzt`", "s|k|c|t||"},
        {"````c````t", "||c|t||"},
        {"s``````c", "s||c|||"},
        {"s````k````c````t````\x81`````b", "s|k|c|t|\x81`|b"},  // A GBK character that ends in a grave accent.
        {"s````k", "nothing"},
        {"s`", "nothing"},
        {"s", "nothing"},
        {"", "nothing"},
    };
    for (const auto& [text, expected] : cases) {
        const auto f = SplitSignature(text);
        EXPECT_EQ(f ? f->signature + '|' + f->public_key + '|' + f->certificate + '|' + f->sign_time + '|' +
                          f->container + '|' + f->content
                    : "nothing",
                  expected);
    }
}

TEST(SealFile, KeptCopyLayout) {
    Bytes header(ESealFile::kHeaderSize);
    header[12] = 1;
    const Bytes file = concat({header, "P", "\2\0\0\0\3\0\0\0", "CCC", "SS"});
    EXPECT_EQ(ESealFile::parse(file)->kept_copy(), concat({header, "\2\0\0\0\3\0\0\0\3\0\0\0CCC\2\0\0\0SS"}));
    for (size_t size = 0; size < file.size(); ++size)
        EXPECT_FALSE(ESealFile::parse(Bytes(file.begin(), file.begin() + size))) << size;
}

TEST(SealFile, TheMarkerOfTheOlderFormMustFollowSomeText) {
    const std::string marker = platform::to_gbk("数据%");
    EXPECT_EQ(to_text(StampFile::parse("x" + marker + "a" + marker)->picture), "a" + marker);
    EXPECT_FALSE(StampFile::parse(marker + "a"));
    EXPECT_FALSE(StampFile::parse(concat({"x\0", marker, "a"})));
}

TEST(PictureHolder, AValidSealKeepsItsColoursOnATransparentGround) {
    CPicMgr holder;
    EXPECT_EQ(holder.GetState(), CPicMgr::kSample);
    EXPECT_EQ(holder.size(), (PixelSize{160, 160}));
    EXPECT_FALSE(holder.LoadPicture({}, true));
    EXPECT_TRUE(holder.LoadPicture("no picture", true));
    EXPECT_TRUE(holder.NeedsReload(true) && holder.NeedsReload(false));

    holder.LoadPicture(red_picture(), true);
    EXPECT_EQ(holder.GetState(), CPicMgr::kValid);
    EXPECT_TRUE(!holder.NeedsReload(true) && holder.NeedsReload(false));
    const QImage shown = ui::decode_image(holder.transparent_png());
    EXPECT_EQ(qAlpha(shown.pixel(1, 0)), 0);
    EXPECT_EQ(shown.pixel(2, 0), qRgb(252, 253, 254));
    EXPECT_EQ(shown.pixel(50, 30), qRgb(200, 10, 10));

    holder.SetRedrawFlags(false, true);
    EXPECT_TRUE(holder.NeedsReload(true));
    holder.LoadPicture(red_picture(), true);
    const QRect label = area_of(holder, 0);
    EXPECT_TRUE(label.width() > 60 && QRect(10, 18, 80, 24).contains(label));
}

TEST(PictureHolder, AnInvalidSealIsGreyAndMarked) {
    constexpr uint32_t kGrey = 0x010101 * (59 + 5 + 1);
    CPicMgr holder;
    holder.LoadPicture(red_picture(), false, CPicMgr::kStripes);
    EXPECT_EQ(std::vector({holder.pixel(4, 5), holder.pixel(5, 5), holder.pixel(11, 5), holder.pixel(12, 5)}),
              std::vector({kGrey, kWhite, kWhite, kGrey}));
    // Each line of a stripe ends short of the left edge.
    EXPECT_EQ(std::vector({holder.pixel(1, 11), holder.pixel(0, 12)}), std::vector({kWhite, kGrey}));

    for (const Bytes& file : {red_picture(), to_bytes("spoilt since it was valid")}) {
        holder.LoadPicture(red_picture(), true);
        holder.LoadPicture(file, false);
        EXPECT_EQ(holder.GetState(), CPicMgr::kInvalid);
        EXPECT_EQ(holder.pixel(0, 0), kGrey);
        EXPECT_EQ(area_of(holder, 0), QRect(10, 20, 80, 20));
    }
}

TEST(ControlBase, OnlyAnUnlockedSealThatWentSomewhereHasMoved) {
    struct Control : CCOleControl {
        void OnMoved(int dx, int) override { moves.push_back(dx); }
        std::vector<int> moves;
    } control;
    EXPECT_TRUE(control.DragMove(0, 0) && control.DragMove(3, 0));
    control.SetMovable(false);
    EXPECT_FALSE(control.DragMove(5, 5));
    EXPECT_EQ(control.moves, std::vector{3});
}
