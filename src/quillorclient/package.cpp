/*
 * Converts a vnrx_package to and from its big-endian form: version, command and status, then, if
 * there are arguments, a field count and each argument with its length. encode() also puts the
 * total length in front, while decode() expects that to be gone already. Decoded arguments are
 * views into `body`, which has to outlive the package.
 */
#include "package.h"

namespace svs {
namespace {

constexpr size_t kHeaderSize = 3 * vnrx_package::kNumberSize;

// Cuts `count` bytes off the front and moves `rest` past them; when too few are left, `rest` stays
// as it was.
std::optional<ByteView> take(ByteView& rest, size_t count) {
    if (rest.size() < count)
        return std::nullopt;
    return std::exchange(rest, rest.subspan(count)).first(count);
}

std::optional<uint32_t> take_number(ByteView& rest) {
    const auto bytes = take(rest, vnrx_package::kNumberSize);
    return bytes ? std::optional(load_be<uint32_t>(*bytes)) : std::nullopt;
}

}  // namespace

Bytes vnrx_package::encode() const {
    // The size leaves out the length field itself. One argument of 4 bytes gives 12 + 4 + (4 + 4)
    // = 24, and 28 bytes in all.
    size_t size = kHeaderSize + (arguments.empty() ? 0 : kNumberSize);
    for (const ByteView argument : arguments)
        size += kNumberSize + argument.size();
    if (!checked_cast<uint32_t>(size) || arguments.size() > kMaxArguments)
        return {};

    Bytes bytes;
    bytes.reserve(kNumberSize + size);
    const auto put = [&](auto number) { append_be<uint32_t>(bytes, static_cast<uint32_t>(number)); };
    put(size);
    put(version);
    put(command);
    put(status);
    // The count is of fields: each argument has a length and its bytes.
    if (!arguments.empty())
        put(2 * arguments.size());
    for (const ByteView argument : arguments) {
        put(argument.size());
        append(bytes, argument);
    }
    return bytes;
}

std::optional<vnrx_package> vnrx_package::decode(ByteView body) {
    if (body.size() < kHeaderSize)
        return std::nullopt;
    vnrx_package package;
    package.version = *take_number(body);
    package.command = Command{*take_number(body)};
    package.status = *take_number(body);

    // A body that ends after the header has no arguments, just as encode() writes it. One to three
    // stray bytes give no number and are refused, as is an odd count.
    const auto fields = body.empty() ? 0U : take_number(body);
    if (!fields || *fields % 2 != 0 || *fields / 2 > kMaxArguments)
        return std::nullopt;
    while (package.arguments.size() < *fields / 2) {
        const auto size = take_number(body);
        const auto argument = size ? take(body, *size) : std::nullopt;
        if (!argument)
            return std::nullopt;
        package.arguments.push_back(*argument);
    }
    // Bytes left over after the last argument make the whole package invalid.
    return body.empty() ? std::optional(package) : std::nullopt;
}

}  // namespace svs
