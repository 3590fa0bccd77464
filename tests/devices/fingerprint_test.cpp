#include <gmock/gmock.h>

#include "FingerFeat.h"
#include "analysis.h"
#include "extraction.h"
#include "minutiae.h"
#include "sim/synthetic_print.h"

using testing::ElementsAre;
using testing::FieldsAre;

namespace {

using namespace fingerprint;

uint8_t score(const Bytes& image) {
    uint8_t result = 77;
    EXPECT_EQ(Fingerprint_Quality_Score(image.data(), &result), 1);
    return result;
}

class FingerFeatScore : public testing::Test {
protected:
    FingerFeatScore() { EXPECT_EQ(Fingerprint_Feature_Begin(), 1); }
    ~FingerFeatScore() override { Fingerprint_Feature_End(); }
};

TEST_F(FingerFeatScore, NeedsRidgesAndMinutiae) {
    const Bytes uniform(kFingerprintWidth * kFingerprintHeight, 90);
    const Bytes parallel = sim::synthetic_print({});
    const Bytes with_minutiae = sim::synthetic_print({.minutiae = sim::spaced_minutiae()});

    const RunResult flat = run_a(working_image(uniform.data()));
    EXPECT_THAT(flat, FieldsAre(kTooFewMinutiae, 100, 0));
    EXPECT_EQ(score(uniform), 0);

    const RunResult ridges = run_a(working_image(parallel.data()));
    EXPECT_EQ(ridges.result, kTooFewMinutiae);
    EXPECT_GT(ridges.quality, 400) << "sharp ridges";
    EXPECT_EQ(score(parallel), 0) << "but no minutiae";

    const auto working = working_image(with_minutiae.data());
    EXPECT_THAT(run_a(working), FieldsAre(kOk, testing::Gt(400), 15));
    EXPECT_THAT(run_b(working), FieldsAre(kOk, 0, 15)) << "the second extraction agrees";
    EXPECT_EQ(score(with_minutiae), score_of(run_a(working).quality));
    EXPECT_GT(score(with_minutiae), 0);
}

TEST_F(FingerFeatScore, IsZeroWhenItCannotLook) {
    const Bytes print = sim::synthetic_print({.minutiae = sim::spaced_minutiae()});
    EXPECT_EQ(score(Bytes()), 0) << "no image";
    EXPECT_EQ(Fingerprint_Quality_Score(print.data(), nullptr), 1);
    Fingerprint_Feature_End();
    EXPECT_EQ(score(print), 0) << "disabled";
    Fingerprint_Feature_Begin();
    Fingerprint_Feature_Begin();
    EXPECT_GT(score(print), 0);
}

TEST(FingerprintQuality, EarnsItsScore) {
    const struct { int quality, score; } cases[] = {{12, 0}, {100, 1}, {400, 10}, {600, 29}, {1032, 100}, {5000, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(score_of(c.quality), c.score) << c.quality;
}

TEST(FingerprintQuality, AskForAPrintThatIsLargeAndCentred) {
    const struct {
        const char* name;
        sim::PrintShape shape;
        int quality;
    } cases[] = {
        {"small", {.left = 80, .top = 80, .right = 180, .bottom = 180}, 12},
        {"far left", {.left = 0, .right = 150}, 20},
        {"far right", {.left = 106}, 30},
        {"high up", {.bottom = 220}, 40},
    };
    for (const auto& c : cases) {
        const Bytes print = sim::synthetic_print(c.shape);
        BlockMap map;
        Image normalised = working_image(print.data());
        mean_3x3(normalised);
        normalise_contrast(normalised);
        EXPECT_EQ(quality(normalised, map), c.quality) << c.name;
    }
}

TEST(FingerprintPreparation, MeansCountOnlyPixelsInside) {
    Image image;
    image.at(0, 0) = 40;
    image.at(255, 100) = 60;
    mean_3x3(image);
    EXPECT_EQ(image.at(0, 0), 10) << "a corner has four";
    EXPECT_EQ(image.at(1, 0), 6) << "an edge has six";
    EXPECT_EQ(image.at(254, 100), 6);
    EXPECT_EQ(image.at(255, 100), 10);
}

/// A skeleton drawn from horizontal runs of ridge pixels, each (x from, x to, y).
Image skeleton_of(std::initializer_list<std::tuple<int, int, int>> runs) {
    Image image;
    std::fill(image.pixels.begin(), image.pixels.end(), kValley);
    for (const auto& [from, to, y] : runs)
        for (int x = from; x <= to; ++x)
            image.at(x, y) = kRidge;
    return image;
}

TEST(FingerprintMinutiae, HairsOnARidgeLeaveAnEnding) {
    // A ridge from (100, 100) to the right, and two hairs of two pixels at its left end.
    Image skeleton = skeleton_of({{100, 115, 100}, {99, 99, 99}, {98, 98, 98}, {99, 99, 101}, {98, 98, 102}});
    Image two_level = skeleton;
    const BlockMap foreground;
    const auto found = detect_minutiae(skeleton, two_level, foreground);
    EXPECT_THAT(found,
                ElementsAre(FieldsAre(100, 100, Minutia::kEnding, 0), FieldsAre(115, 100, Minutia::kEnding, 120)));
    EXPECT_EQ(skeleton.at(98, 98), kValley) << "the hairs are gone";
}

TEST(FingerprintMinutiae, FiveOthersWithinTwentyPixelsMakeACrowd) {
    const auto around_centre = [](const std::vector<std::pair<int16_t, int16_t>>& others) -> bool {
        std::vector<Minutia> minutiae(1, {100, 100, Minutia::kEnding, 0});
        for (const auto& [dx, dy] : others)
            minutiae.push_back({static_cast<int16_t>(100 + dx), static_cast<int16_t>(100 + dy), Minutia::kEnding, 0});
        return crowded(minutiae).front();
    };
    // Each at a distance of exactly 20.
    EXPECT_TRUE(around_centre({{20, 0}, {0, 20}, {-20, 0}, {0, -20}, {12, 16}}));
    EXPECT_FALSE(around_centre({{20, 0}, {0, 20}, {-20, 0}, {0, -20}})) << "four are no crowd";
    EXPECT_FALSE(around_centre({{20, 0}, {0, 20}, {-20, 0}, {0, -20}, {12, 17}})) << "the fifth is too far";
}

TEST(FingerprintMinutiae, FacingEndingsAcrossAGapAreBridged) {
    Image skeleton = skeleton_of({{60, 100, 150}, {111, 150, 150}});
    std::vector<Minutia> minutiae = {
        {100, 150, Minutia::kEnding, 120}, {111, 150, Minutia::kEnding, 0}, {150, 150, Minutia::kEnding, 120}};
    bridge_gaps(minutiae, skeleton);
    EXPECT_THAT(minutiae, ElementsAre(FieldsAre(150, 150, Minutia::kEnding, 120)));
    EXPECT_EQ(skeleton.at(105, 150), kRidge) << "the gap is closed";
}

}  // namespace
