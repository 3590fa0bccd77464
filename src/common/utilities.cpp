/*
 * Small helpers for files, error codes and XML, where failures become plain values instead of
 * exceptions.
 */
#include "common/utilities.h"

// An unreadable file gives the same empty text as an empty one.
std::string read_whole_file(const platform::Path& path) {
    return to_text(platform::read_file(path).value_or(Bytes()));
}

int64_t get_file_size(const platform::Path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<int64_t>(size);
}

std::string get_error_text(int code) {
    return code == 0 ? "no error" : std::to_string(code);
}

std::string xml_escaped(std::string_view text) {
    std::string xml;
    for (const char c : text) {
        switch (c) {
            case '&': xml += "&amp;"; break;
            case '<': xml += "&lt;"; break;
            case '>': xml += "&gt;"; break;
            case '"': xml += "&quot;"; break;
            case '\'': xml += "&apos;"; break;
            // Written as a reference, since XML parsers turn a bare carriage return into a line
            // feed.
            case '\r': xml += "&#13;"; break;
            case '\t':
            case '\n': xml += c; break;
            // XML has no way to write the other control characters.
            default: xml += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
        }
    }
    return xml;
}
