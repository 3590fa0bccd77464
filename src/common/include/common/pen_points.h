#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One sample of a pen, in the units of its device. Pressure 0 means that the pen was lifted: it ends a stroke.
struct PenPoint {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t pressure = 0;

    bool operator==(const PenPoint&) const = default;
};

using PenPoints = std::vector<PenPoint>;

/// The text `script_points_contents` of a signature's evidence: the Base64 of a zlib stream of the Base64 of the
/// points, each three little-endian 16-bit numbers.
std::string encode_pen_points(const PenPoints& points);

/// The text comes from a document. Empty when it is malformed or unpacks to more than any signature holds.
PenPoints decode_pen_points(std::string_view text);

/// At most `limit` of the points, evenly spread. The ends of strokes are kept before the points between them.
PenPoints thinned(const PenPoints& points, size_t limit);
