/*
 * Builds DER from the inside out: the functions return complete elements of tag, length and
 * content, which can be passed on as parts of sequence(), set() or tagged().
 */
#include "der.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <algorithm>

#include "crypto/openssl.h"

namespace ql::der {
namespace {

constexpr uint8_t kConstructed = V_ASN1_CONSTRUCTED;
constexpr uint8_t kContext = V_ASN1_CONTEXT_SPECIFIC | V_ASN1_CONSTRUCTED;
constexpr uint8_t kLongForm = 0x80;

// Lengths below 128 fit into one byte. Longer ones get a byte with the top bit set that counts the
// length bytes, then those bytes, highest first: 300 is 0x012C and becomes 82 01 2C.
Bytes element(uint8_t tag, ByteView content) {
    if (content.size() < kLongForm)
        return concat({Bytes{tag, static_cast<uint8_t>(content.size())}, content});
    Bytes length;
    for (size_t rest = content.size(); rest > 0; rest >>= 8)
        length.insert(length.begin(), static_cast<uint8_t>(rest));
    return concat({Bytes{tag, static_cast<uint8_t>(kLongForm | length.size())}, length, content});
}

}  // namespace

Bytes sequence(Parts parts) {
    return element(kConstructed | V_ASN1_SEQUENCE, concat(parts));
}

Bytes set(std::vector<Bytes> parts) {
    // DER wants the elements of a SET OF in ascending order of their encodings; unsorted, the same
    // set could have several encodings and its digest would vary.
    std::ranges::sort(parts);
    Bytes content;
    for (const Bytes& part : parts)
        append(content, part);
    return element(kConstructed | V_ASN1_SET, content);
}

// Explicit tagging: the parts keep their own tags inside a new element. `number` has to be below
// 31 to fit into the tag byte.
Bytes tagged(uint8_t number, Parts parts) {
    return element(kContext | number, concat(parts));
}

// Implicit tagging: only the first byte changes, so a SEQUENCE starting with 30 starts with A0 for
// number 0, while length and content stay. The element must not be empty and has to be a
// constructed one.
Bytes retagged(uint8_t number, Bytes constructed) {
    constructed.front() = kContext | number;
    return constructed;
}

// Meant for 0 to 127: a DER integer is signed, and a single byte with the top bit set reads as
// negative.
Bytes small_integer(uint8_t value) {
    return element(V_ASN1_INTEGER, Bytes{value});
}

Bytes octet_string(ByteView bytes) {
    return element(V_ASN1_OCTET_STRING, bytes);
}

Bytes bit_string(ByteView bytes) {
    // The content of a bit string starts with the number of unused bits in its last byte, which is
    // zero for whole bytes.
    constexpr uint8_t kUnusedBits = 0;
    return element(V_ASN1_BIT_STRING, concat({Bytes{kUnusedBits}, bytes}));
}

Bytes null() {
    return element(V_ASN1_NULL, {});
}

Bytes object_identifier(const char* dotted) {
    const crypto::Owned<ASN1_OBJECT, ASN1_OBJECT_free> object(OBJ_txt2obj(dotted, /*no_name=*/1));
    return crypto::to_der(object.get(), i2d_ASN1_OBJECT);
}

}  // namespace ql::der
