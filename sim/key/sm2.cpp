/*
 * Answers the SM2 commands of the simulated card. sm2_commands maps each instruction to a handler,
 * which reads its fields off the request in wire order, calls the crypto library and returns the
 * reply bytes. encipher and decipher hold the one layout of ciphertext that the handlers share,
 * and store_key is where a container turns into an SM2 one. sm2_point, sm2_point_of, sm2_sign,
 * sm2_unwrap and new_sm2_key stand outside the unnamed namespace so that other parts of the card
 * can use them.
 */
#include "crypto/sm2.h"

#include "card.h"
#include "crypto/random.h"

namespace sim::key {
namespace {

namespace sm2 = crypto::sm2;

constexpr uint32_t kBits = 256;
constexpr size_t kHashSize = 32;

void read_bit_length(Fields& fields) {
    demand(fields.u32() == kBits, SAR_MODULUSLENERR);
}

Bytes read_private_key(Request& request) {
    read_bit_length(request);
    return request.take(sm2::kNumberSize);
}

/// 04, x, y, the hash and the enciphered bytes.
Bytes encipher(ByteView point, ByteView plain) {
    // The temporary key lives until the end of the full expression, so the raw pointer from get()
    // holds for the whole call.
    const sm2::Ciphertext result = demanded(sm2::encrypt(sm2::public_key(point).get(), plain), SAR_INDATAERR);
    return concat({Bytes{0x04}, result.point, result.hash, result.body});
}

/// Reads x, y, the hash and the counted bytes.
Bytes decipher(ByteView private_key, Fields& fields) {
    // The braces matter: they make the three reads run from left to right, which the arguments of
    // an ordinary call would not promise.
    const sm2::Ciphertext ciphertext{fields.take(sm2::kPairSize), fields.take(kHashSize), fields.counted32()};
    return demanded(sm2::decrypt(sm2::private_key(private_key).get(), ciphertext), SAR_HASHNOTEQUALERR);
}

// An empty container becomes an SM2 one here and an SM2 one has the key in that slot replaced, but
// an RSA one is refused before anything changes.
void store_key(Container& container, bool for_signing, Bytes key) {
    demand(container.type != kRsa, SAR_KEYINFOTYPEERR);
    container.type = kSm2;
    container.slot(for_signing).private_key = std::move(key);
}

Bytes generate(Card& card, Request& request) {
    Container& container = card.users_container(request);
    read_bit_length(request);
    store_key(container, true, new_sm2_key());
    return sm2_point_of(container.signing.private_key);
}

// The new key comes in two layers: the container's signing key opens the SM2 part to give an SM4
// key, and that opens the private number. The result goes into the exchange slot, so a signing key
// has to be there first.
Bytes import_wrapped(Card& card, Request& request) {
    Container& container = card.users_container(request);
    request.u32();
    demand(request.u32() == SGD_SMS4_ECB, SAR_INVALIDPARAMERR);
    read_bit_length(request);
    const Bytes enciphered = request.take(ECC_MAX_FIELD_LEN);
    const Bytes point = request.take(sm2::kPairSize);
    const Bytes wrapping_key = decipher(private_key_in(container, kSm2, true), request);
    // The number sits at the end of a wider field, so only its last bytes are deciphered.
    const Bytes key = sm4_decipher(wrapping_key, ByteView(enciphered).last(sm2::kNumberSize));
    // Comparing the point before storing means that a mismatched pair leaves the container as it
    // was.
    demand(sm2_point_of(key) == point, SAR_INDATAERR);
    store_key(container, false, key);
    return {};
}

Bytes sign(Card& card, Request& request) {
    const Bytes& key = private_key_in(card.users_container(request), kSm2, true);
    // The bit length goes in front of the signature, so the reply starts with 00 01 00 00 for 256.
    return concat({little<uint32_t>(kBits), sm2_sign(key, request.rest())});
}

Bytes verify(Card&, Request& request) {
    const crypto::Key key = sm2::public_key(sm2_point(request));
    const Bytes digest = request.counted32();
    demand(sm2::verify_digest(key.get(), digest, request.take(sm2::kPairSize)), SAR_HASHNOTEQUALERR);
    return {};
}

// The session key is wrapped for the point in the request, not for a key of the container.
// Wrapping comes before add_session_key, so a point that is refused adds no key to the session.
Bytes export_session_key(Card& card, Request& request) {
    card.container(request);
    const Bytes session_key = crypto::random_bytes(kBlock);
    const Bytes wrapped = encipher(sm2_point(request), session_key);
    request.u32();
    return concat({card.add_session_key(session_key), counted32(wrapped)});
}

Bytes external_encrypt(Card&, Request& request) {
    // Read in a statement of its own, because the order in which the arguments of one call are
    // evaluated is not fixed and the point comes first in the request.
    const Bytes point = sm2_point(request);
    return encipher(point, request.counted32());
}

Bytes external_decrypt(Card&, Request& request) {
    const Bytes key = read_private_key(request);
    return counted32(decipher(key, request));
}

Bytes external_sign(Card&, Request& request) {
    const Bytes key = read_private_key(request);
    return sm2_sign(key, request.counted32());
}

}  // namespace

Bytes sm2_point(Fields& fields) {
    read_bit_length(fields);
    return fields.take(sm2::kPairSize);
}

Bytes sm2_point_of(ByteView private_key) {
    const crypto::Key key = sm2::private_key(private_key);
    demand(key != nullptr, SAR_INDATAERR);
    return sm2::public_point(key.get());
}

Bytes new_sm2_key() {
    return to_bytes(sm2::private_number(sm2::generate().get()).view());
}

Bytes sm2_sign(ByteView private_key, ByteView digest) {
    demand(digest.size() == kHashSize, SAR_INDATALENERR);
    return demanded(sm2::sign_digest(sm2::private_key(private_key).get(), digest), SAR_INDATAERR);
}

// Here x and y arrive in wide fields, with the number at the end of each. They are packed to the
// narrow form that decipher reads, and the hash and counted bytes follow unchanged. The exchange
// key opens it, the one that import_wrapped puts in place.
Bytes sm2_unwrap(Container& container, ByteView blob) {
    Fields wide(blob);
    Bytes packed;
    for (int coordinate = 0; coordinate < 2; ++coordinate)
        append(packed, ByteView(wide.take(ECC_MAX_FIELD_LEN)).last(sm2::kNumberSize));
    append(packed, wide.rest());
    Fields fields(packed);
    return decipher(private_key_in(container, kSm2, false), fields);
}

Handlers sm2_commands() {
    return {
        {0x8070, generate},         {0x8072, import_wrapped},     {0x8074, sign},
        {0x8076, verify},           {0x8078, export_session_key}, {0x807A, external_encrypt},
        {0x807C, external_decrypt}, {0x807E, external_sign},      {0x807F, verify},
    };
}

}  // namespace sim::key
