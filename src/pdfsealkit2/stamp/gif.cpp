/*
 * Reads a GIF in two stages. Parse walks the blocks with Reader and keeps the size, palette,
 * transparent index and still compressed codes of an image, each further image replacing the one
 * before. GetImage then expands those codes through CodeReader and the LZW table and puts
 * interlaced rows in order. A caller can therefore check size and depth between the stages, before
 * memory is spent on pixels.
 */
#include "stamp/gif.h"

#include <algorithm>
#include <vector>

#include "log.h"

namespace pdfseal {
namespace {

constexpr size_t kSignatureSize = 6;
constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr int kGraphicControlLabel = 0xF9;

constexpr int kHasPaletteFlag = 0x80;
constexpr int kInterlacedFlag = 0x40;
constexpr int kTransparencyFlag = 0x01;

constexpr int kWidestCode = 12;
constexpr size_t kTableSize = size_t{1} << kWidestCode;

// The low three bits hold the depth less one, so 0 to 7 stand for 1 to 8 bits.
int palette_bits(int flags) {
    return (flags & 0x07) + 1;
}

// Three bytes for each of 2 ^ bits colours: 4 bits give 48 bytes, 8 bits give 768.
size_t palette_size(int bits) {
    return size_t{3} << bits;
}

/// Hands out codes, least significant bit first.
class CodeReader {
public:
    explicit CodeReader(std::string_view bytes) : m_bytes(bytes) {}

    // Whole bytes are added above the bits left over from the last code. With width 3, the bytes
    // 0x8C 0x01 give 4, then 1; the two bits left have the value 2, and the next byte adds 4,
    // which makes 6. Nothing is returned when the bytes run out within a code.
    std::optional<size_t> GetOneCode(int width) {
        for (; m_count < width; m_count += 8) {
            if (m_bytes.empty())
                return std::nullopt;
            m_bits |= size_t{static_cast<uint8_t>(m_bytes.front())} << m_count;
            m_bytes.remove_prefix(1);
        }
        const size_t code = m_bits & ((size_t{1} << width) - 1);
        m_bits >>= width;
        m_count -= width;
        return code;
    }

private:
    std::string_view m_bytes;
    size_t m_bits = 0;
    int m_count = 0;
};

/// LZW. Every string of the table has been written before, so an entry is just a place in the output.
std::optional<std::string> GetCodeDataOnBits(std::string_view codes, int minimum_code_size, size_t pixel_count) {
    struct Run {
        size_t begin;
        size_t size;
    };

    // The codes below clear_code are the pixels themselves. With a minimum size of 2 they are 0 to
    // 3, 4 clears the table, 5 ends the data and 6 is the first table entry.
    const size_t clear_code = size_t{1} << minimum_code_size;
    const size_t end_code = clear_code + 1;
    const size_t first_table_code = clear_code + 2;

    CodeReader reader(codes);
    std::string pixels;
    std::vector<Run> table;
    std::optional<Run> previous;
    int width = minimum_code_size + 1;
    while (pixels.size() < pixel_count) {
        const std::optional<size_t> code = reader.GetOneCode(width);
        // The loop stops by itself once it has enough pixels, so an end code met here means that
        // some are missing.
        if (!code || code == end_code)
            return std::nullopt;
        if (code == clear_code) {
            table.clear();
            previous.reset();
            width = minimum_code_size + 1;
            continue;
        }
        // Right after a clear the table is empty, so a code that would refer to it is passed over.
        if (!previous && *code > end_code)
            continue;

        // The new entry is the previous string and the pixel that is about to follow it.
        if (previous && first_table_code + table.size() < kTableSize)
            table.push_back({previous->begin, previous->size + 1});
        // The width grows as soon as the next free code no longer fits. With a minimum size of 2
        // it starts at 3 and becomes 4 when the second entry brings the next code to 8. At 12 bits
        // it stays, and a full table takes no more entries until a clear.
        if (first_table_code + table.size() >= size_t{1} << width && width < kWidestCode)
            ++width;

        const size_t begin = pixels.size();
        if (*code < clear_code) {
            pixels += static_cast<char>(*code);
        } else if (*code - first_table_code < table.size()) {
            const Run run = table[*code - first_table_code];
            // The last pixel is appended separately because the newest entry ends with the very
            // pixel written here. For the codes 4, 1, 6, the 1 writes one pixel, and entry 6 is
            // the run of two from place 0. Its first pixel is copied to place 1, which is then
            // read as its last, giving 1, 1, 1.
            pixels.append(pixels, run.begin, run.size - 1);
            pixels += pixels[run.begin + run.size - 1];
        } else {
            return std::nullopt;
        }
        previous = {begin, pixels.size() - begin};
    }
    // The last string may run past the end of the image, and the surplus is cut off.
    pixels.resize(pixel_count);
    return pixels;
}

std::string Deinterlace(std::string_view pixels, size_t width, size_t height) {
    struct Pass {
        size_t first_row;
        size_t step;
    };

    std::string ordered(pixels.size(), '\0');
    // The rows are stored in four passes. With 10 rows the order is 0, 8, then 4, then 2, 6, then
    // 1, 3, 5, 7, 9, so each row is filled once. `pixels` must hold width * height bytes.
    for (const Pass pass : {Pass{0, 8}, Pass{4, 8}, Pass{2, 4}, Pass{1, 2}}) {
        for (size_t row = pass.first_row; row < height; row += pass.step) {
            pixels.copy(&ordered[row * width], width);
            pixels.remove_prefix(width);
        }
    }
    return ordered;
}

}  // namespace

/// Reading beyond the end gives nothing, or zeros, and is remembered.
class PDFGIF::Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool at_end() const { return m_bytes.empty(); }
    bool overran() const { return m_overran; }

    std::string_view take(size_t count) {
        // The flag stays set once a read has asked for too much, so Parse needs to look at it just
        // once, at the end.
        m_overran |= count > m_bytes.size();
        const std::string_view taken = m_bytes.substr(0, count);
        m_bytes.remove_prefix(taken.size());
        return taken;
    }

    uint8_t byte() {
        const std::string_view taken = take(1);
        return taken.empty() ? 0 : static_cast<uint8_t>(taken.front());
    }

    size_t word() {
        // The low byte is read in a statement of its own, since the operands of | have no fixed
        // order of evaluation. The bytes 0x2C 0x01 make 300.
        const size_t low = byte();
        return low | size_t{byte()} << 8;
    }

    std::string sub_blocks() {
        std::string data;
        // A block of size 0 ends the list. At the end of the input byte() also returns 0, so
        // broken data cannot keep the loop running.
        while (const size_t size = byte())
            data += take(size);
        return data;
    }

private:
    std::string_view m_bytes;
    bool m_overran = false;
};

bool has_gif_signature(std::string_view content) {
    return content.starts_with("GIF87a") || content.starts_with("GIF89a");
}

std::optional<PDFGIF> PDFGIF::Parse(std::string_view content) {
    if (!has_gif_signature(content)) {
        refused("Not a valid GIF head", "sHead", content.substr(0, kSignatureSize));
        refused("Gif file header size is zero");
        return std::nullopt;
    }

    PDFGIF gif;
    Reader reader(content.substr(kSignatureSize));
    gif.m_screen_width = reader.word();
    gif.m_screen_height = reader.word();
    const int flags = reader.byte();
    reader.take(2);  // the background colour and the aspect ratio
    const std::string_view palette = reader.take(flags & kHasPaletteFlag ? palette_size(palette_bits(flags)) : 0);

    while (!reader.at_end()) {
        const int introducer = reader.byte();
        if (introducer == kImageSeparator) {
            gif.read_image(reader, palette_bits(flags), palette);
        } else if (introducer == kExtensionIntroducer) {
            const int label = reader.byte();
            const std::string data = reader.sub_blocks();
            // A later graphic control block replaces the index of an earlier one, or resets it to
            // -1 if its flag is off. The cast keeps an index such as 200 from turning negative
            // where char is signed.
            if (label == kGraphicControlLabel && data.size() == 4)
                gif.transparent_index = data[0] & kTransparencyFlag ? static_cast<uint8_t>(data[3]) : -1;
        } else {
            // Any other byte ends the walk, and what follows it is ignored.
            break;
        }
    }
    if (reader.overran() || gif.m_CurWidth == 0 || gif.m_CurHeight == 0)
        return std::nullopt;
    return gif;
}

void PDFGIF::read_image(Reader& reader, int screen_bits, std::string_view screen_palette) {
    reader.take(4);  // its place on the screen
    m_CurWidth = reader.word();
    m_CurHeight = reader.word();
    const int flags = reader.byte();
    const bool has_own_palette = flags & kHasPaletteFlag;
    m_is_interlaced = flags & kInterlacedFlag;
    // The larger of the two depths wins, so the resize below can lengthen the palette but not cut
    // it. An image palette of 4 bits on an 8-bit screen grows from 48 to 768 bytes, the added
    // colours being black.
    bits_per_pixel = std::max(screen_bits, has_own_palette ? palette_bits(flags) : 0);
    palette = has_own_palette ? reader.take(palette_size(palette_bits(flags))) : screen_palette;
    palette.resize(palette_size(bits_per_pixel));
    m_minimum_code_size = reader.byte();
    m_codes = reader.sub_blocks();
}

size_t PDFGIF::GetWidth() const {
    writeValue(LogTag::kInfo, "image width =", "m_CurWidth", static_cast<int64_t>(m_CurWidth));
    return m_CurWidth;
}

size_t PDFGIF::GetHeight() const {
    writeValue(LogTag::kInfo, "image Height =", "m_CurHeight", static_cast<int64_t>(m_CurHeight));
    return m_CurHeight;
}

std::optional<std::string> PDFGIF::GetImage() const {
    const PDFSigTraceScope trace("PDFGIF::GetImage");
    // With at most 8 bits the clear code is at most 256, so every pixel value fits in one byte.
    if (m_CurWidth > m_screen_width || m_CurHeight > m_screen_height || m_minimum_code_size < 2 ||
        m_minimum_code_size > 8)
        return std::nullopt;
    std::optional<std::string> pixels = GetCodeDataOnBits(m_codes, m_minimum_code_size, m_CurWidth * m_CurHeight);
    if (!pixels)
        refused("GetCodeDataOnBits failed");
    else if (m_is_interlaced)
        pixels = Deinterlace(*pixels, m_CurWidth, m_CurHeight);
    return pixels;
}

}  // namespace pdfseal
