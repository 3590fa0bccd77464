#pragma once

#include "platform/bytes.h"

namespace keycore {

/// Of an SM4 key, of its blocks, and of a PIN field.
constexpr size_t kBlockSize = 16;
constexpr size_t kChallengeSize = 8;
constexpr size_t kMacSize = 4;

/// The two keys that the installation configures. A missing one, or one of the wrong size, is SAR_NOTINITIALIZEERR.
SecretBytes initial_channel_key();
SecretBytes default_auth_key();

/// SM4 in ECB mode, in place. Data that are not whole blocks stay as they are: false.
bool encrypt_blocks(ByteView key, std::span<uint8_t> data);
bool decrypt_blocks(ByteView key, std::span<uint8_t> data);

/// Refuses a PIN that is longer than its field with SAR_PIN_LEN_RANGE.
void check_pin_length(std::string_view pin);
SecretBytes pin_derived_key(std::string_view pin);

/// Shows that a key is known: the device's challenge, filled up with zeros and enciphered.
Bytes proof(ByteView key, ByteView challenge);

/// The CBC-MAC that closes a secured command. `message` is the header, whose Lc counts the MAC, and the data.
Bytes command_mac(ByteView key, ByteView challenge, ByteView message);

}  // namespace keycore
