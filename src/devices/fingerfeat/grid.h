#pragma once

#include <cstdint>
#include <vector>

/// The geometry that every stage of the fingerprint analysis shares.
namespace fingerprint {

constexpr int kWidth = 256;
constexpr int kHeight = 360;  ///< the sensor's 288 rows, then rows of 128
constexpr int kSensorHeight = 288;
constexpr uint8_t kFill = 128;
constexpr int kBlocksX = 84;
constexpr int kBlocksY = 119;
constexpr uint8_t kRidge = 0;
constexpr uint8_t kValley = 255;

/// Bits 0..6 of a block map byte: the ridge orientation in steps of 1.5 degrees, 0 along +x, growing toward +y.
constexpr uint8_t kOrientation = 0x7F;
constexpr uint8_t kBackground = 0x80;
constexpr int kOrientations = 120;

/// Result codes of one extraction.
enum Result { kOk = 0, kNoMemory = 257, kBadGeometry = 258, kTooFewMinutiae = 259 };

constexpr int kMinMinutiae = 7;
constexpr int kMaxCandidates = 250;
constexpr int kMaxMinutiae = 100;

struct Image {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight);
    uint8_t& at(int x, int y) { return pixels[y * kWidth + x]; }
    uint8_t at(int x, int y) const { return pixels[y * kWidth + x]; }
};

struct BlockMap {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kBlocksX * kBlocksY);
    uint8_t& at(int bx, int by) { return bytes[by * kBlocksX + bx]; }
    uint8_t at(int bx, int by) const { return bytes[by * kBlocksX + bx]; }
    bool foreground(int bx, int by) const { return !(at(bx, by) & kBackground); }
    int orientation(int bx, int by) const { return at(bx, by) & kOrientation; }
};

/// Sums over rectangles of a grid, cut at its border, in constant time: for the window means of every stage.
class BoxSums {
public:
    BoxSums(int width, int height, const std::vector<int64_t>& values);
    template <typename T>
    static BoxSums of(int width, int height, const std::vector<T>& values) {
        return BoxSums(width, height, std::vector<int64_t>(values.begin(), values.end()));
    }

    struct Window {
        int64_t sum;
        int64_t count;
    };
    /// Columns x - rx .. x + rx and rows y - ry .. y + ry that lie inside.
    Window around(int x, int y, int rx, int ry) const;

private:
    int m_width;
    int m_height;
    std::vector<int64_t> m_table;  ///< (width + 1) × (height + 1) prefix sums
};

}  // namespace fingerprint
