#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

/// Read-only bytes that belong to someone else. Made from any contiguous bytes, strings included.
class ByteView : public std::span<const uint8_t> {
public:
    using span::span;
    ByteView(std::span<const uint8_t> bytes) : span(bytes) {}
    ByteView(std::string_view text) : span(reinterpret_cast<const uint8_t*>(text.data()), text.size()) {}
    ByteView(const std::string& text) : ByteView(std::string_view(text)) {}
    /// A string literal, without its terminator.
    template <size_t N>
    ByteView(const char (&literal)[N]) : ByteView(std::string_view(literal, N - 1)) {}
    /// A buffer is not a literal: say how much of it counts.
    template <size_t N>
    ByteView(char (&buffer)[N]) = delete;
};

inline std::string_view as_text(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::string to_text(ByteView bytes) {
    return std::string(as_text(bytes));
}

inline Bytes to_bytes(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

void append(Bytes& to, ByteView more);
Bytes concat(std::initializer_list<ByteView> parts);

enum class HexCase { kUpper, kLower };
std::string to_hex(ByteView bytes, HexCase letters = HexCase::kUpper);

/// Blanks between pairs of digits are skipped; any other character, or half a pair, is refused.
std::optional<Bytes> from_hex(std::string_view text);

/// Clears memory in a way that the optimiser may not remove.
void wipe(void* data, size_t size);

/// Bytes that are wiped when their holder goes away: a PIN or a key. Their size never changes, so no copy is left
/// behind by a reallocation.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(ByteView bytes) : m_bytes(to_bytes(bytes)) {}
    explicit SecretBytes(Bytes&& bytes) : m_bytes(std::move(bytes)) {}
    SecretBytes(const SecretBytes&) = default;
    SecretBytes(SecretBytes&&) noexcept = default;
    SecretBytes& operator=(SecretBytes other) noexcept {
        m_bytes.swap(other.m_bytes);
        return *this;
    }
    ~SecretBytes() { wipe(m_bytes.data(), m_bytes.size()); }

    ByteView view() const { return m_bytes; }
    bool empty() const { return m_bytes.empty(); }
    size_t size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

/// The value in another integer type, or nothing when it does not fit.
template <std::integral To, std::integral From>
constexpr std::optional<To> checked_cast(From value) {
    return std::in_range<To>(value) ? std::optional<To>(static_cast<To>(value)) : std::nullopt;
}

// Integers in wire formats. The loads read the first sizeof(T) bytes; the caller has checked that they are there.

template <std::unsigned_integral T>
T load_be(ByteView bytes) {
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value << 8 | bytes[i]);
    return value;
}

template <std::unsigned_integral T>
T load_le(ByteView bytes) {
    T value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = static_cast<T>(value << 8 | bytes[i]);
    return value;
}

template <std::unsigned_integral T>
void append_be(Bytes& to, std::type_identity_t<T> value) {
    for (size_t i = sizeof(T); i-- > 0;)
        to.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

template <std::unsigned_integral T>
void append_le(Bytes& to, std::type_identity_t<T> value) {
    for (size_t i = 0; i < sizeof(T); ++i)
        to.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
