// The minutiae stages of the fingerprint rating (thinning, detection, bridging, filtering) alone, on a ridge pattern of
// the input's own: grey images rarely bring them skeletons to work on, and the whole rating (fingerprint_image) is
// slow to run. The first four bytes give the rectangle of blocks that the print covers; the rest is a tile 64 pixels
// wide, one bit a pixel, repeated over the image.

#include <cstdlib>

#include "minutiae.h"
#include "platform/bytes.h"
#include "stages.h"
#include "tables.h"

namespace {

using namespace fingerprint;

constexpr int kTileWidth = 64;
constexpr size_t kTileRowBytes = kTileWidth / 8;
constexpr size_t kPrintBytes = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kPrintBytes + kTileRowBytes)
        return 0;
    tables();
    const auto span = [&](size_t at, int limit) {
        const int a = data[at] % limit, b = data[at + 1] % limit;
        return std::pair(std::min(a, b), std::max(a, b));
    };
    const auto [bx0, bx1] = span(0, kBlocksX);
    const auto [by0, by1] = span(2, kBlocksY);
    BlockMap map;
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx)
            map.at(bx, by) = bx >= bx0 && bx <= bx1 && by >= by0 && by <= by1 ? 0 : kBackground;

    const ByteView tile(data + kPrintBytes, (size - kPrintBytes) / kTileRowBytes * kTileRowBytes);
    const size_t rows = tile.size() / kTileRowBytes;
    Image skeleton;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t byte = tile[(y % rows) * kTileRowBytes + (x % kTileWidth) / 8];
            skeleton.at(x, y) = (byte >> (x % 8)) & 1 ? kRidge : kValley;
        }
    Image two_level = skeleton;
    thin(skeleton);
    std::vector<Minutia> minutiae = detect_minutiae(skeleton, two_level, map);
    bridge_gaps(minutiae, skeleton);
    filter_minutiae(minutiae, skeleton, map);
    if (minutiae.size() > kMaxMinutiae)
        std::abort();
    for (const Minutia& m : minutiae)
        if (m.x < 8 || m.x > kWidth - 9 || m.y < 8 || m.y > kHeight - 9 || m.direction >= 240 ||
            (m.type != Minutia::kEnding && m.type != Minutia::kBifurcation))
            std::abort();
    return 0;
}
