#include "common/pen_points.h"

#include <cstdlib>

#include "platform/bytes.h"

// The input is the pen points of a signature's evidence, from a document. What is read is written back to the same
// points, and thinning keeps within its limit and keeps the first point.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PenPoints points = decode_pen_points(as_text({data, size}));
    if (points.empty())
        return 0;
    if (decode_pen_points(encode_pen_points(points)) != points)
        std::abort();
    const size_t limit = 2 + size % 64;
    const PenPoints kept = thinned(points, limit);
    if (kept.empty() || kept.size() > limit || kept.front() != points.front() ||
        (points.size() <= limit && kept != points))
        std::abort();
    return 0;
}
