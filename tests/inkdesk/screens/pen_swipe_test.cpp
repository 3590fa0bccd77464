/*
 * Feeds pen samples to the swipe detector and checks when a stroke counts as a swipe up or down. A
 * stroke builds up over the samples with pressure and is judged once, at the sample that lifts the
 * pen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "screens/pen_swipe.h"

namespace {

struct Sample {
    int x;
    int y;
    int pressure;
};

// Returns the answer to the last sample only, nullopt for an empty list. A direction expected here
// must therefore come exactly at the pen-up.
std::optional<PenSwipe::Direction> stroke(PenSwipe& swipe, const std::vector<Sample>& samples) {
    std::optional<PenSwipe::Direction> last;
    for (const Sample& sample : samples)
        last = swipe.add(sample.x, sample.y, sample.pressure);
    return last;
}

TEST(PenSwipe, OnlyASteepTallStrokeCountsAtItsPenUp) {
    using enum PenSwipe::Direction;
    // Height is measured against width: 100 by 5 passes, 100 by 50 does not. A height of 40 is
    // enough, 30 is not. A pressure of 1 already counts as lifted.
    const struct {
        const char* name;
        std::vector<Sample> samples;
        std::optional<PenSwipe::Direction> expected;
    } cases[] = {
        {"down the screen", {{100, 100, 50}, {105, 200, 50}, {105, 200, 0}}, kDown},
        {"up the screen", {{100, 300, 50}, {110, 150, 50}, {110, 150, 1}}, kUp},
        {"straight down: no width counts as one", {{100, 100, 50}, {100, 140, 50}, {100, 140, 0}}, kDown},
        {"30 pixels are not enough", {{100, 100, 50}, {100, 130, 50}, {100, 130, 0}}, std::nullopt},
        {"twice as tall as wide is not steep enough", {{100, 100, 50}, {150, 200, 50}, {150, 200, 0}}, std::nullopt},
        {"across the screen", {{100, 100, 50}, {300, 110, 50}, {300, 110, 0}}, std::nullopt},
        {"a pen that rests too lightly draws nothing", {{100, 100, 1}, {100, 200, 1}, {100, 200, 0}}, std::nullopt},
        {"still down", {{100, 100, 50}, {100, 200, 50}}, std::nullopt},
        // The range counts, not the ends: a stroke that wanders sideways and back is no swipe.
        {"a loop", {{100, 100, 50}, {160, 150, 50}, {100, 200, 50}, {100, 200, 0}}, std::nullopt},
    };
    for (const auto& c : cases) {
        PenSwipe swipe;
        EXPECT_EQ(stroke(swipe, c.samples), c.expected) << c.name;
    }
}

TEST(PenSwipe, EachStrokeIsJudgedOnItsOwn) {
    PenSwipe swipe;
    EXPECT_EQ(stroke(swipe, {{100, 100, 50}, {300, 110, 50}, {300, 110, 0}}), std::nullopt);
    // If the first stroke's points were kept, the range would be 302 wide and 200 high, and this
    // swipe would be lost.
    EXPECT_EQ(stroke(swipe, {{400, 300, 50}, {402, 100, 50}, {402, 100, 0}}), PenSwipe::kUp);
    EXPECT_EQ(swipe.add(402, 100, 0), std::nullopt) << "a second pen-up ends nothing";
}

}  // namespace
