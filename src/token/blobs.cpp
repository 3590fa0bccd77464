/*
 * Turns the token's raw public key reply into the fixed-size SM2 or RSA blob. Numbers are
 * right-aligned in their fields with zeros in front, and RSA numbers are first reversed to put the
 * most significant byte first.
 */
#include "blobs.h"

#include <algorithm>
#include <cstring>

#include "GmToken.h"
#include "frame.h"

namespace token {
namespace {

constexpr size_t kCoordinate = 32;

Bytes reversed(ByteView bytes) {
    return Bytes(bytes.rbegin(), bytes.rend());
}

// The bytes 01 00 01 in a field of four become 00 01 00 01. A number longer than the field is
// refused before anything is written.
void put_number(uint8_t* field, size_t size, ByteView number) {
    require(number.size() <= size, SAR_FAIL);
    std::memset(field, 0, size);
    std::ranges::copy(number, field + size - number.size());
}

template <typename Blob>
Bytes bytes_of(const Blob& blob) {
    return to_bytes(ByteView(reinterpret_cast<const uint8_t*>(&blob), sizeof blob));
}

}  // namespace

Bytes public_key_blob(int type, const Bytes& reply) {
    if (type == 2) {
        require(reply.size() == 2 * kCoordinate, SAR_FAIL);
        ECCPUBLICKEYBLOB blob{};
        blob.BitLen = 256;
        std::memcpy(blob.XCoordinate + kCoordinate, reply.data(), kCoordinate);
        std::memcpy(blob.YCoordinate + kCoordinate, reply.data() + kCoordinate, kCoordinate);
        return bytes_of(blob);
    }
    size_t at = 0;
    ByteView exponent;
    if (reply.size() > 2 && reply[0] == 'E') {
        require(reply.size() >= size_t{2} + reply[1], SAR_FAIL);
        exponent = ByteView(reply).subspan(2, reply[1]);
        at = size_t{2} + reply[1];
    }
    // With a three-byte exponent, at is 5: "N" is at 5, three skipped bytes at 6 to 8, and the
    // modulus starts at 9. Without an "E" part, at stays 0 and the exponent field is all zeros.
    require(at + 3 < reply.size() && reply[at] == 'N', SAR_FAIL);
    const ByteView modulus = ByteView(reply).subspan(at + 4);
    RSAPUBLICKEYBLOB blob{};
    blob.AlgID = SGD_RSA;
    blob.BitLen = static_cast<uint32_t>(modulus.size() * 8);
    put_number(blob.Modulus, sizeof blob.Modulus, reversed(modulus));
    put_number(blob.PublicExponent, sizeof blob.PublicExponent, reversed(exponent));
    return bytes_of(blob);
}

}  // namespace token
