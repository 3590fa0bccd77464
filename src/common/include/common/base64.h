#pragma once

#include <string>

#include "platform/bytes.h"

/// RFC 4648. With `line_breaks`, a line feed separates lines of 76 characters.
std::string base64_encode(ByteView bytes, bool line_breaks = false);

/// Skips CR and LF between groups of four, and counts a character outside the alphabet as 0.
/// An incomplete group or a byte above 0x7F makes the whole result empty.
Bytes base64_decode(std::string_view text);

/// Decodes up to the first character outside the alphabet, "=" and line breaks included, and ignores the rest.
Bytes base64_decode_prefix(std::string_view text);
