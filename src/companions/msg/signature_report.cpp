/*
 * Splits a report at its Json marker, and the readable part before it into message, signer and
 * time.
 */
#include "signature_report.h"

#include "common/log.h"

namespace {

constexpr std::string_view kJsonMarker = "Json:";
constexpr size_t kNowhere = std::string::npos;

// The line feed put before both strings lets the first line match too, and cancels out in the
// result: in "ab\nJson:" the match is at 3, where the J stands.
size_t find_line(const std::string& text, std::string_view start, size_t from = 0) {
    return ('\n' + text).find('\n' + std::string(start), from);
}

}  // namespace

SignatureReport::SignatureReport(const std::string& text) {
    const size_t marker = find_line(text, kJsonMarker);
    display_text = text.substr(0, marker);
    if (marker != kNowhere)
        json = text.substr(marker + kJsonMarker.size());
}

std::optional<SignatureReport::Lines> SignatureReport::lines() const {
    const size_t signer = find_line(display_text, "签名人：");
    if (signer == kNowhere) {
        QZ_LOG(kWarn) << R"(not find "签名人"！)";
        return std::nullopt;
    }
    // Searched from the signer on, so time - signer cannot fall below zero.
    size_t time = find_line(display_text, "签名时间：", signer);
    if (time == kNowhere) {
        QZ_LOG(kWarn) << R"(not find "签名时间"！)";
        time = find_line(display_text, "本签名已由时间戳认证！", signer);
    }
    if (time == kNowhere) {
        QZ_LOG(kWarn) << R"(not find "时间戳时间"！)";
        return std::nullopt;
    }
    return Lines{display_text.substr(0, signer), display_text.substr(signer, time - signer), display_text.substr(time)};
}
