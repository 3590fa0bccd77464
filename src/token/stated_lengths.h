#pragma once

#include <cstdint>

#include "frame.h"

/// The most that the library takes of each kind of caller's data. A stated length is held against these before any
/// byte of its buffer is read or written: a caller's length is believed only as far as the library could ever need.
namespace token::limits {

/// Data through a cipher, a digest or a MAC in one call. Room for its padding stays within 32 bits.
constexpr uint32_t kBulkData = 64u << 20;
/// Random numbers in one call. The token gives them a few at a time.
constexpr uint32_t kRandom = 64u << 10;
/// A digest that a signature is checked against: the longest that any digest algorithm gives.
constexpr uint32_t kDigest = 64;
/// An SM2 user ID, whose length in bits travels in 16 bits.
constexpr uint32_t kSm2Id = 0xFFFF / 8;
/// A file on the token, whose size and offsets travel in 16 bits.
constexpr uint32_t kFile = 0xFFFF;
/// An RSA signature or block: a 4096-bit modulus.
constexpr uint32_t kRsaBlock = 512;
/// The enciphered part of an SM2 cipher blob: at most a session key or a short message.
constexpr uint32_t kSm2Cipher = 416;
/// SM2 encryption of a caller's plain text in software.
constexpr uint32_t kSm2PlainText = 16383;

/// SAR_INVALIDPARAMERR when `length` goes beyond `limit`.
inline void require_within(uint64_t length, uint64_t limit) {
    require(length <= limit, SAR_INVALIDPARAMERR);
}

}  // namespace token::limits
