/*
 * Turns the strings of a PDF into UTF-16BE, and bytes, times and rectangles into text that can be
 * written out. A text string either loses its byte-order mark or goes byte by byte through the
 * encoding tables. Both time functions use the same fixed zone, UTC+8, whatever the machine is set
 * to.
 */
#include "model/pdf_text.h"

#include "log.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace pdfseal {
namespace {

char16_t from_pdf_doc_encoding(uint8_t byte) {
    constexpr std::u16string_view kFrom18 = u"˘ˇˆ˙˝˛˚˜";
    constexpr std::u16string_view kFrom80 = u"•†‡…—–ƒ⁄‹›−‰„“”‘’‚™ﬁﬂŁŒŠŸŽıłœšž\uFFFD€";
    static_assert(kFrom18.size() == 8 && kFrom80.size() == 33);

    // The tables are indexed by distance from their first byte: 0xA0 gives 0xA0 - 0x80 = 32, the
    // last of 33 entries, the euro sign.
    if (byte >= 0x18 && byte <= 0x1F)
        return kFrom18[byte - 0x18];
    if (byte >= 0x80 && byte <= 0xA0)
        return kFrom80[byte - 0x80];
    const bool is_blank = byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
    // Undefined bytes become U+FFFD; the rest keep their value as the code unit, so 0xE9 gives
    // U+00E9.
    const bool is_undefined = (byte < 0x18 && !is_blank) || byte == 0x7F || byte == 0xAD;
    return is_undefined ? u'\uFFFD' : byte;
}

/// Takes the byte-order mark off a text in UTF-16BE. False for a text without one.
bool stripUTF16BOM(std::string_view& text) {
    if (text.starts_with("\xFE\xFF")) {
        text.remove_prefix(2);
        return true;
    }
    writeValue(LogTag::kWarn, "u16s not del bom", "u16s", text);
    return false;
}

}  // namespace

void append_piece(std::string& text, const PDFRect& rect) {
    const auto decimal = [](float number) { return platform::fixed_point(number, 6); };
    text += joined("[", decimal(rect.l), " ", decimal(rect.b), " ", decimal(rect.r), " ", decimal(rect.t), "]");
}

std::string escapePDFString(std::string_view bytes) {
    constexpr size_t kBytesPerLine = 100;
    // A byte's place here picks its letter in kLetters, so the two must stay in the same order.
    constexpr std::string_view kSpecial = "\n\r\t\b\f\\()";
    constexpr std::string_view kLetters = "nrtbf\\()";

    std::string body;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Counts input bytes, so escapes can make a line longer than 100 characters. A PDF reader
        // drops a backslash together with the line end after it, which leaves the string's value
        // unchanged.
        if (i > 0 && i % kBytesPerLine == 0)
            body += "\\\n";
        if (const size_t special = kSpecial.find(bytes[i]); special != std::string_view::npos)
            body += {'\\', kLetters[special]};
        else
            body += bytes[i];
    }
    return body;
}

std::string pdfDocToUTF16BE(std::string_view bytes) {
    std::string utf16;
    utf16.reserve(2 * bytes.size());
    for (const char byte : bytes) {
        const char16_t unit = from_pdf_doc_encoding(static_cast<uint8_t>(byte));
        // High byte first: 0x80 maps to U+2022 and is written as 0x20 0x22.
        utf16 += {static_cast<char>(unit >> 8), static_cast<char>(unit)};
    }
    return utf16;
}

std::string text_to_utf16be(std::string_view text_string) {
    // The condition runs first and shortens the view, so the copy no longer has the mark.
    return stripUTF16BOM(text_string) ? std::string(text_string) : pdfDocToUTF16BE(text_string);
}

std::string getDateString() {
    const platform::CivilTime now = platform::civil_time(platform::system_clock().now(), platform::kUtcPlus8);
    // The suffix is fixed text and must match the zone passed above.
    return "D:" + platform::compact_time_text(now) + "+08'00'";
}

std::string zoneless_time_text(int64_t seconds) {
    return platform::readable_time_text(platform::civil_time(seconds, platform::kUtcPlus8));
}

std::string path_from_caller(std::string_view bytes) {
    // Without a terminator, find gives npos and substr keeps all the bytes.
    return platform::native_path(bytes.substr(0, bytes.find('\0')));
}

}  // namespace pdfseal
