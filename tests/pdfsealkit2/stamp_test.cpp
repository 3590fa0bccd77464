#include <gif_lib.h>
#include <gmock/gmock.h>

#include <cstring>

#include "platform/file.h"
#include "support/files.h"
#include "support/gif_decoding.h"
#include "support/home.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"
#include "support/programs.h"

using namespace support;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

/// A GIF as giflib writes it, and the pixels as giflib reads them back: our decoder has no part in either.
struct Picture {
    std::string gif;
    size_t width;
    size_t height;
    std::vector<Rgb> palette;
    std::vector<int> indices;
    int transparent = -1;

    Rgb colour_at(size_t column, size_t row) const {
        const int index = indices[row * width + column];
        return index == transparent ? Rgb{255, 255, 255} : palette[static_cast<size_t>(index)];
    }
};

int gif_write(GifFileType* file, const GifByteType* bytes, int count) {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
}

/// Six pixels wide and four high, so that a turned or mirrored stamp shows.
Picture encoded(int bits, bool interlaced, int transparent) {
    constexpr int kWidth = 6;
    constexpr int kHeight = 4;
    const int colours = 1 << bits;
    std::vector<GifColorType> palette;
    palette.reserve(colours);
    for (int i = 0; i < colours; ++i)
        palette.push_back({static_cast<GifByteType>(i * 37 % 256), static_cast<GifByteType>(255 - i * 53 % 256),
                           static_cast<GifByteType>(i * 97 % 256)});
    std::vector<std::vector<GifPixelType>> rows(kHeight, std::vector<GifPixelType>(kWidth));
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column)
            rows[row][column] = static_cast<GifPixelType>((row * kWidth + column) * 7 % colours);
    }

    std::string gif;
    int error = 0;
    GifFileType* file = EGifOpen(&gif, gif_write, &error);
    ColorMapObject* map = GifMakeMapObject(colours, palette.data());
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, kWidth, kHeight, bits, 0, map);
    if (transparent >= 0) {
        GraphicsControlBlock control{.DisposalMode = DISPOSAL_UNSPECIFIED,
                                     .UserInputFlag = false,
                                     .DelayTime = 0,
                                     .TransparentColor = transparent};
        GifByteType extension[4];
        const size_t size = EGifGCBToExtension(&control, extension);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension);
    }
    EGifPutImageDesc(file, 0, 0, kWidth, kHeight, interlaced, nullptr);
    // An interlaced image is written in the order of its passes.
    std::vector<int> order;
    for (const auto& [first, step] : interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                                                : std::vector<std::pair<int, int>>{{0, 1}}) {
        for (int row = first; row < kHeight; row += step)
            order.push_back(row);
    }
    for (const int row : order)
        EGifPutLine(file, rows[static_cast<size_t>(row)].data(), kWidth);
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);

    Picture picture{gif, kWidth, kHeight, {}, {}, transparent};
    const std::optional<DecodedGif> decoded = giflib_decoded(gif);
    if (!decoded)
        throw std::runtime_error("giflib cannot read what it wrote");
    for (size_t i = 0; i + 2 < decoded->palette.size(); i += 3)
        picture.palette.push_back({decoded->palette[i], decoded->palette[i + 1], decoded->palette[i + 2]});
    picture.indices.assign(decoded->indices.begin(), decoded->indices.end());
    return picture;
}

struct Raster {
    int width = 0;
    int height = 0;
    std::string pixels;

    Rgb at(int x, int y) const {
        const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        return {static_cast<uint8_t>(pixels[at]), static_cast<uint8_t>(pixels[at + 1]),
                static_cast<uint8_t>(pixels[at + 2])};
    }
};

/// The first page as mutool draws it, one pixel to the point.
Raster rendered(const std::string& pdf) {
    const platform::Path image = home() / "page.ppm";
    const Finished drawn = run(
        {"mutool", "draw", "-r", "72", "-F", "ppm", "-o", image.string(), write_file("drawn.pdf", pdf).string(), "1"});
    if (drawn.status != 0)
        throw std::runtime_error("mutool cannot draw: " + drawn.errors);
    const std::string ppm = to_text(platform::read_file(image).value());
    Raster raster;
    int maximum = 0;
    int header = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &raster.width, &raster.height, &maximum, &header) != 3)
        throw std::runtime_error("not a PPM");
    raster.pixels = ppm.substr(static_cast<size_t>(header) + 1);
    return raster;
}

constexpr float kPageWidth = 300;
constexpr float kPageHeight = 200;

/// Where a point of the page lands in the drawn picture, the page turned clockwise by `rotation`.
std::pair<float, float> drawn_at(float x, float y, int rotation) {
    switch (rotation) {
        case 90: return {y, x};
        case 180: return {kPageWidth - x, y};
        case 270: return {kPageHeight - y, kPageWidth - x};
        default: return {x, kPageHeight - y};
    }
}

struct Box {
    float left, top, right, bottom;
};

Box drawn_box(const PDFRect& rect, int rotation) {
    const auto [x0, y0] = drawn_at(rect.l, rect.b, rotation);
    const auto [x1, y1] = drawn_at(rect.r, rect.t, rotation);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

bool is_near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

TEST(Stamps, AreDrawnUprightWithTheirOwnPixelsOnTurnedPages) {
    const struct {
        const char* name;
        Picture picture;
    } pictures[] = {
        {"4 bits", encoded(4, false, -1)},
        {"8 bits", encoded(8, false, -1)},
        {"interlaced", encoded(8, true, -1)},
        {"transparent", encoded(4, false, 7)},
    };
    const PDFRect rect{40, 60, 100, 120};
    for (const int rotation : {0, 90, 180, 270}) {
        for (const bool inherited : {false, true}) {
            const std::string turn = "/Rotate " + std::to_string(rotation);
            const std::string source = contract({
                {2, "<</Type/Pages/Count 2/Kids[3 0 R 5 0 R]/MediaBox[0 0 300 200]" + (inherited ? turn : "") + ">>"},
                {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R" + (inherited ? "" : turn) + ">>"},
            });
            const Raster before = rendered(source);
            const Box box = drawn_box(rect, rotation);
            for (const SIG_FMT format : {SIG_FMT_STD, SIG_FMT_VEMO2}) {
                for (const auto& [name, picture] : pictures) {
                    SCOPED_TRACE(testing::Message() << name << ", /Rotate " << rotation
                                                    << (inherited ? " inherited" : "") << ", format " << format);
                    const Raster after =
                        rendered(signed_pdf(source, {.format = format, .rect = rect, .gif = picture.gif}));
                    ASSERT_EQ(std::tie(after.width, after.height), std::tie(before.width, before.height));

                    const float cell_width = (box.right - box.left) / static_cast<float>(picture.width);
                    const float cell_height = (box.bottom - box.top) / static_cast<float>(picture.height);
                    for (size_t row = 0; row < picture.height; ++row) {
                        for (size_t column = 0; column < picture.width; ++column) {
                            const auto x =
                                static_cast<int>(box.left + (static_cast<float>(column) + 0.5F) * cell_width);
                            const auto y = static_cast<int>(box.top + (static_cast<float>(row) + 0.5F) * cell_height);
                            const Rgb drawn = after.at(x, y);
                            const Rgb expected = picture.colour_at(column, row);
                            EXPECT_TRUE(is_near(drawn, expected))
                                << "pixel " << column << "," << row << ": " << drawn.r << " " << drawn.g << " "
                                << drawn.b << " for " << expected.r << " " << expected.g << " " << expected.b;
                        }
                    }

                    int changed_outside = 0;
                    for (int y = 0; y < after.height; ++y) {
                        for (int x = 0; x < after.width; ++x) {
                            const bool is_outside =
                                x < box.left - 1 || x > box.right || y < box.top - 1 || y > box.bottom;
                            changed_outside += is_outside && !(after.at(x, y) == before.at(x, y));
                        }
                    }
                    EXPECT_EQ(changed_outside, 0);
                }
            }
        }
    }
}

}  // namespace
