/*
 * Chains the image stages into two extractions that start from the same working image and end in
 * the same minutiae count. Each run enhances and binarises its image, then does so a second time
 * with orientations taken from its own two-level result. Image a is rewritten in place from stage
 * to stage, so the order of the calls matters.
 */
#include "extraction.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "analysis.h"
#include "minutiae.h"
#include "stages.h"

namespace fingerprint {
namespace {

/// The memory of one run, allocated for each call.
struct WorkArea {
    Image a;
    Image b;
    BlockMap m1, m2, m3;
};

/// The start of both runs: A the filtered working image, B its normalised copy.
std::unique_ptr<WorkArea> prepared(const Image& working) {
    auto w = std::make_unique<WorkArea>();
    w->a = working;
    mean_3x3(w->a);
    w->b = w->a;
    normalise_contrast(w->b);
    return w;
}

int count_minutiae(WorkArea& w) {
    // thin works on a in place, so b keeps the two-level image that detect_minutiae needs for its
    // spur test.
    w.b = w.a;
    thin(w.a);
    std::vector<Minutia> minutiae = detect_minutiae(w.a, w.b, w.m1);
    bridge_gaps(minutiae, w.a);
    filter_minutiae(minutiae, w.a, w.m1);
    return static_cast<int>(minutiae.size());
}

template <typename Run>
RunResult guarded(Run run) {
    // An allocation that fails at any stage ends the run with kNoMemory and zero counts.
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return {kNoMemory};
    }
}

RunResult verdict(int quality, int minutiae) {
    return {minutiae < kMinMinutiae ? kTooFewMinutiae : kOk, quality, minutiae};
}

}  // namespace

Image working_image(const uint8_t* sensor_image) {
    Image image;
    std::memcpy(image.pixels.data(), sensor_image, static_cast<size_t>(kWidth) * kSensorHeight);
    std::fill(image.pixels.begin() + kWidth * kSensorHeight, image.pixels.end(), kFill);
    return image;
}

RunResult run_a(const Image& working) {
    return guarded([&] {
        const auto w = prepared(working);
        const int q = quality(w->b, w->m1);
        smooth_along(w->a, w->m1);
        estimate_period(w->a, w->m1, w->m2);
        enhance(w->a, w->m1, w->m2);
        binarise(w->a, w->m2);
        two_level_orientation(w->a, w->m3);
        smooth_along(w->a, w->m3);
        // m1 takes the new orientation but keeps its background bit, as it goes on as the mask for
        // the minutiae.
        for (size_t i = 0; i < w->m1.bytes.size(); ++i)
            w->m1.bytes[i] = static_cast<uint8_t>((w->m1.bytes[i] & kBackground) | w->m3.bytes[i]);
        w->m2 = BlockMap();
        estimate_period(w->b, w->m3, w->m2);
        enhance(w->a, w->m3, w->m2);
        binarise(w->a, w->m2);
        update_mask(w->m1);
        majority_3x3(w->a);
        return verdict(q, count_minutiae(*w));
    });
}

RunResult run_b(const Image& working) {
    return guarded([&] {
        const auto w = prepared(working);
        second_orientation(w->a, w->b, w->m1);
        smooth_along(w->a, w->m1);
        w->b = w->a;
        smooth_5_point(w->b);
        estimate_period(w->b, w->m1, w->m2);
        enhance(w->a, w->m1, w->m2);
        binarise(w->a, w->m2);
        two_level_orientation(w->a, w->m3);
        smooth_along(w->a, w->m3);
        for (size_t i = 0; i < w->m3.bytes.size(); ++i)
            w->m3.bytes[i] = static_cast<uint8_t>((w->m1.bytes[i] & kBackground) | (w->m3.bytes[i] & kOrientation));
        w->m2 = BlockMap();
        estimate_period(w->a, w->m3, w->m2);
        enhance(w->a, w->m3, w->m2);
        binarise(w->a, w->m2);
        fill_holes(w->a);
        return verdict(0, count_minutiae(*w));
    });
}

int score_of(int quality) {
    // Q from 100 to 196 counts as 100. Q = 400 gives q1 = 304, v = 76, q = 228 / 7 = 32 and a
    // score of 1024 / 100 = 10; from Q = 1032 on the score is 100.
    const int q1 = quality < 100 ? quality : std::max(quality - 96, 100);
    const int v = std::min(q1 / 4, 255);
    const int q = std::min(3 * v / 7, 100);
    return q * q / 100;
}

}  // namespace fingerprint
