#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "PdfSealKit2.h"

namespace pdfseal {

inline void append_piece(std::string& text, std::string_view piece) {
    text += piece;
}

void append_piece(std::string& text, std::integral auto number) {
    text += std::to_string(number);
}

/// "[l b r t]" with six decimals.
void append_piece(std::string& text, const PDFRect& rect);

/// The pieces one after the other: texts as they are, integers in decimal, and whatever else has an `append_piece`.
template <typename... Pieces>
std::string joined(const Pieces&... pieces) {
    std::string text;
    (append_piece(text, pieces), ...);
    return text;
}

/// The body of a literal string. A line holds at most 100 of the bytes.
std::string escapePDFString(std::string_view bytes);

/// Each byte as the character that PDFDocEncoding gives it, in UTF-16BE.
std::string pdfDocToUTF16BE(std::string_view bytes);

/// A text string of a document, which is PDFDocEncoding unless it starts with a byte-order mark, as UTF-16BE
/// without the mark.
std::string text_to_utf16be(std::string_view text_string);

/// The present moment: "D:20240506091011+08'00'".
std::string getDateString();

/// A moment in that same zone: "2024-05-06 09:10:11".
std::string zoneless_time_text(int64_t seconds);

/// A caller's path, in UTF-8 or GBK and with or without its terminator, as the file system knows it.
std::string path_from_caller(std::string_view bytes);

}  // namespace pdfseal
