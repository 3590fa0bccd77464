#include "common/pen_points.h"

#include <zlib.h>

#include "common/base64.h"

namespace {

constexpr size_t kPointSize = 6;
constexpr size_t kMaxUnpackedSize = 1 << 20;

bool bounds_a_stroke(const PenPoints& points, size_t i) {
    return i == 0 || i + 1 == points.size() || points[i - 1].pressure == 0 || points[i].pressure == 0 ||
           points[i + 1].pressure == 0;
}

}  // namespace

std::string encode_pen_points(const PenPoints& points) {
    Bytes raw;
    for (const PenPoint& point : points) {
        for (const uint16_t number : {point.x, point.y, point.pressure})
            append_le<uint16_t>(raw, number);
    }
    const std::string inner = base64_encode(raw);
    uLongf size = compressBound(inner.size());
    Bytes packed(size);
    if (compress2(packed.data(), &size, ByteView(inner).data(), inner.size(), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    return base64_encode(ByteView(packed).first(size));
}

PenPoints decode_pen_points(std::string_view text) {
    const Bytes packed = base64_decode(text);
    uLongf size = kMaxUnpackedSize;
    Bytes inner(size);
    if (uncompress(inner.data(), &size, packed.data(), packed.size()) != Z_OK)
        return {};

    const Bytes raw = base64_decode_prefix(as_text(inner).substr(0, size));
    PenPoints points;
    for (ByteView rest = raw; rest.size() >= kPointSize; rest = rest.subspan(kPointSize))
        points.push_back(
            {load_le<uint16_t>(rest), load_le<uint16_t>(rest.subspan(2)), load_le<uint16_t>(rest.subspan(4))});
    return points;
}

PenPoints thinned(const PenPoints& points, size_t limit) {
    if (points.size() <= limit)
        return points;
    size_t ends = 0;
    for (size_t i = 0; i < points.size(); ++i)
        ends += bounds_a_stroke(points, i);

    const size_t inner_count = points.size() - ends;
    const size_t inner_room = limit - std::min(ends, limit);
    PenPoints kept;
    size_t credit = 0;
    for (size_t i = 0; i < points.size() && kept.size() < limit; ++i) {
        if (bounds_a_stroke(points, i)) {
            kept.push_back(points[i]);
        } else if ((credit += inner_room) >= inner_count) {
            credit -= inner_count;
            kept.push_back(points[i]);
        }
    }
    return kept;
}
