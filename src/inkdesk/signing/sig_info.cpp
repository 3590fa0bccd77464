#include "signing/sig_info.h"

#include <charconv>

#include "common/log.h"
#include "common/pdf_time.h"
#include "platform/clock.h"

namespace {

/// One byte that counts digits, and then the digits.
std::optional<size_t> take_length(ByteView& rest) {
    if (rest.empty() || rest.size() - 1 < rest[0])
        return std::nullopt;
    const std::string_view digits = as_text(rest.subspan(1, rest[0]));
    rest = rest.subspan(1 + digits.size());
    uint32_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    return error == std::errc() && end == digits.data() + digits.size() ? std::optional<size_t>(length) : std::nullopt;
}

}  // namespace

bool split_value_block(ByteView block, SigInfo& info) {
    if (block.empty()) {
        QZ_LOG(kError) << "sig bulk value is empty!";
        return false;
    }
    ByteView rest = block.subspan(1);
    const auto digest_size = take_length(rest);
    const auto cert_size = take_length(rest);
    const auto value_size = take_length(rest);
    if (!digest_size || !cert_size || !value_size || *digest_size + *cert_size + *value_size > rest.size())
        return false;
    info.digest = to_bytes(rest.first(*digest_size));
    info.cert_b64 = to_text(rest.subspan(*digest_size, *cert_size));
    info.sig_value = to_bytes(rest.subspan(*digest_size + *cert_size, *value_size));
    return true;
}

std::string shown_sig_time(const SigInfo& info) {
    return format_pdf_time(info.sig_time, info.sig_fmt == SIG_FMT_STD ? TimeForm::kPdfDate : TimeForm::kSeparated);
}

int64_t get_sig_time(const SigInfo& info) {
    std::string digits = info.ts_time.empty() ? shown_sig_time(info) : info.ts_time;
    std::erase_if(digits, [](char c) { return c == '-' || c == ' ' || c == ':'; });
    if (const auto time = platform::parse_compact_time(digits))
        return platform::epoch_seconds(*time, platform::kUtcPlus8);

    if (info.sig_fmt == SIG_FMT_STD && !info.sig_time.starts_with("D:"))
        QZ_LOG(kError) << "sign time is not begin with D:";
    else
        QZ_LOG(kError) << "sign time is wrong format for character +, time = " << info.sig_time;
    return 0;
}

Bytes read_byte_range_data(ByteView file, const std::array<int, 4>& range) {
    const int64_t offset1 = range[0];
    const int64_t length1 = range[1];
    const int64_t offset2 = range[2];
    const int64_t length2 = range[3];
    const int64_t size = std::ssize(file);

    if (offset1 < 0)
        QZ_LOG(kError) << "The offset is invalid, offset1 = " << offset1;
    else if (offset2 < 0)
        QZ_LOG(kError) << "The offset is invalid, offset2 = " << offset2;
    else if (length1 < 0)
        QZ_LOG(kError) << "The length is invalid, len1 = " << length1;
    else if (length2 < 0)
        QZ_LOG(kError) << "The length is invalid, len2 = " << length2;
    else if (offset1 >= size || offset2 >= size || offset2 < offset1 + length1)
        QZ_LOG(kError) << "The hash rang is invalid, offset1 = " << offset1 << ", offset2 = " << offset2
                       << ", len = " << size;
    else if (offset2 + length2 > size)
        QZ_LOG(kError) << "Reading error:cannot read the verify doc as len1 :" << length2 << " bytes";
    else
        return concat({file.subspan(offset1, length1), file.subspan(offset2, length2)});
    return {};
}
