#pragma once

#include "platform/bytes.h"

/// Writing DER, for the structures that OpenSSL does not know. Parts are given in their encoded form.
namespace ql::der {

using Parts = std::initializer_list<ByteView>;

Bytes sequence(Parts parts);
/// Sorted, as DER asks.
Bytes set(std::vector<Bytes> parts);
/// [number] EXPLICIT around the parts, which is also [number] IMPLICIT of a sequence or set of them.
Bytes tagged(uint8_t number, Parts parts);
/// An encoded sequence or set as [number] IMPLICIT.
Bytes retagged(uint8_t number, Bytes constructed);

Bytes small_integer(uint8_t value);
Bytes octet_string(ByteView bytes);
Bytes bit_string(ByteView bytes);
Bytes null();
Bytes object_identifier(const char* dotted);

}  // namespace ql::der
