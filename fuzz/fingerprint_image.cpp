// The quality rating of the fingerprint sensor's image, in two ways that the first byte chooses:
// - even: the whole rating. The sensor sends 256 × 288 grey bytes; the rest of the input is repeated until it fills
//   them. Each run takes the whole analysis, so few inputs are tried in a minute.
// - odd: the minutiae stages alone (thinning, detection, bridging, filtering), on a ridge pattern of the input's own:
//   a tile 64 pixels wide, one bit a pixel, repeated over the image, and a print that covers the blocks of a
//   rectangle that the next four bytes give. Grey images rarely bring these stages skeletons to work on; a run here
//   is many times faster.

#include <cstdlib>

#include "FingerFeat.h"
#include "minutiae.h"
#include "platform/bytes.h"
#include "stages.h"
#include "tables.h"

namespace {

using namespace fingerprint;

constexpr int kTileWidth = 64;
constexpr size_t kTileRowBytes = kTileWidth / 8;
constexpr size_t kPrintBytes = 4;

void rate(ByteView data) {
    static const bool begun = Fingerprint_Feature_Begin() == 1;
    if (data.empty() || !begun)
        return;
    Bytes image(kFingerprintWidth * kFingerprintHeight);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = data[i % data.size()];
    uint8_t score = 0xFF;
    if (Fingerprint_Quality_Score(image.data(), &score) != 1 || score > 100)
        std::abort();
}

void find_minutiae(ByteView data) {
    if (data.size() < kPrintBytes + kTileRowBytes)
        return;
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

    const ByteView tile = data.subspan(kPrintBytes, (data.size() - kPrintBytes) / kTileRowBytes * kTileRowBytes);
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const ByteView rest(data + 1, size - 1);
    if (data[0] & 1)
        find_minutiae(rest);
    else
        rate(rest);
    return 0;
}
