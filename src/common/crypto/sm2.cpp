/*
 * Converts between the raw SM2 forms and the DER forms that OpenSSL takes and gives, and builds
 * keys from raw points and numbers. Imported keys go through `make_key`, which needs the public
 * point even for a private key, so `private_key` computes it first. Signing and encrypting run
 * OpenSSL and then unpack its DER; verifying and decrypting pack the raw parts into DER and then
 * run OpenSSL. `pair_of` brings points and signatures to the fixed 64 bytes.
 */
#include "crypto/sm2.h"

#include <openssl/asn1t.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>

#include "crypto/digest.h"

namespace crypto::sm2 {
namespace {

using Curve = Owned<EC_GROUP, EC_GROUP_free>;
using Signature = Owned<ECDSA_SIG, ECDSA_SIG_free>;

/// The form of a ciphertext that OpenSSL speaks (GM/T 0009).
struct DerCiphertext {
    // DER keeps these numbers without leading zeros, so `pair_of` has to pad them when they come
    // out.
    BIGNUM* x;
    BIGNUM* y;
    ASN1_OCTET_STRING* hash;
    ASN1_OCTET_STRING* body;
};

// clang-format off
ASN1_SEQUENCE(DerCiphertext) = {
    ASN1_SIMPLE(DerCiphertext, x, BIGNUM),
    ASN1_SIMPLE(DerCiphertext, y, BIGNUM),
    ASN1_SIMPLE(DerCiphertext, hash, ASN1_OCTET_STRING),
    ASN1_SIMPLE(DerCiphertext, body, ASN1_OCTET_STRING),
} ASN1_SEQUENCE_END(DerCiphertext)
IMPLEMENT_ASN1_FUNCTIONS(DerCiphertext)

Curve curve() {
    return Curve(EC_GROUP_new_by_curve_name(NID_sm2));
}
// clang-format on

Bytes pair_of(const BIGNUM* first, const BIGNUM* second) {
    Bytes pair = concat({bytes_of(first, kNumberSize), bytes_of(second, kNumberSize)});
    // When one number is null or over 32 bytes its half is empty, the sum is 32 or 0, and the pair
    // is refused rather than shifted.
    return pair.size() == kPairSize ? pair : Bytes();
}

Bytes coordinates(const EC_GROUP* group, const EC_POINT* point) {
    const BigNumber x(BN_new());
    const BigNumber y(BN_new());
    return EC_POINT_get_affine_coordinates(group, point, x.get(), y.get(), nullptr) ? pair_of(x.get(), y.get())
                                                                                    : Bytes();
}

Key make_key(ByteView point, const BIGNUM* d) {
    // OpenSSL reads a point with a format byte in front: 04, then x and y, 65 bytes in all.
    const Bytes encoded = concat({Bytes{POINT_CONVERSION_UNCOMPRESSED}, point});
    const Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> parameters(OSSL_PARAM_BLD_new());
    if (point.size() != kPairSize || !parameters ||
        !OSSL_PARAM_BLD_push_utf8_string(parameters.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_sm2, 0) ||
        !OSSL_PARAM_BLD_push_octet_string(parameters.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded.data(), encoded.size()) ||
        (d && !OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_PRIV_KEY, d)))
        return nullptr;
    return key_from_parameters(SN_sm2, parameters.get(), d != nullptr);
}

KeyContext prepared(EVP_PKEY* key, int (*prepare)(EVP_PKEY_CTX*)) {
    // The type is checked so that an EC key on another curve, or an RSA key, fails here.
    KeyContext context(key && EVP_PKEY_is_a(key, SN_sm2) ? EVP_PKEY_CTX_new(key, nullptr) : nullptr);
    return context && prepare(context.get()) > 0 ? std::move(context) : nullptr;
}

Bytes octets(const ASN1_OCTET_STRING* string) {
    return to_bytes({ASN1_STRING_get0_data(string), static_cast<size_t>(ASN1_STRING_length(string))});
}

bool set_octets(ASN1_OCTET_STRING* string, ByteView bytes) {
    // OpenSSL takes the length as an int, so longer data is refused instead of being cut.
    const auto size = checked_cast<int>(bytes.size());
    return size && ASN1_OCTET_STRING_set(string, bytes.data(), *size);
}

}  // namespace

Key generate() {
    return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, SN_sm2));
}

Key public_key(ByteView point) {
    return make_key(point, nullptr);
}

Key private_key(ByteView d) {
    const Curve group = curve();
    const BigNumber number = big_number(d);
    // Signing inverts d + 1, so n - 1 is out of range too.
    const BigNumber limit(BN_dup(EC_GROUP_get0_order(group.get())));
    const Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group.get()));
    // What passes is 1 to n - 2. The product is d times the generator, the public point that
    // belongs to d.
    if (!number || !BN_sub_word(limit.get(), 1) || BN_is_zero(number.get()) || BN_cmp(number.get(), limit.get()) >= 0 ||
        !EC_POINT_mul(group.get(), point.get(), number.get(), nullptr, nullptr, nullptr))
        return nullptr;
    return make_key(coordinates(group.get(), point.get()), number.get());
}

Bytes public_point(const EVP_PKEY* key) {
    // Both temporaries live until `pair_of` returns, and a missing coordinate arrives as null and
    // makes the result empty.
    return pair_of(key_number(key, OSSL_PKEY_PARAM_EC_PUB_X).get(), key_number(key, OSSL_PKEY_PARAM_EC_PUB_Y).get());
}

SecretBytes private_number(const EVP_PKEY* key) {
    return SecretBytes(bytes_of(key_number(key, OSSL_PKEY_PARAM_PRIV_KEY).get(), kNumberSize));
}

Bytes identity_digest(ByteView point, ByteView id) {
    const Curve group = curve();
    const BigNumber a(BN_new());
    const BigNumber b(BN_new());
    EC_GROUP_get_curve(group.get(), nullptr, a.get(), b.get(), nullptr);
    Bytes id_bits;
    // The length goes in as bits, in two bytes: the default id has 16 bytes, so 128, written 00
    // 80. The longest id whose length fits is 8191 bytes.
    append_be<uint16_t>(id_bits, static_cast<uint16_t>(8 * id.size()));
    const Bytes generator = coordinates(group.get(), EC_GROUP_get0_generator(group.get()));
    // The order is fixed by the standard: bit length, id, curve a and b, generator, public point.
    // Signer and verifier must hash the same bytes, or the signature will not match.
    return digest(Hash::kSm3, concat({id_bits, id, pair_of(a.get(), b.get()), generator, point}));
}

Bytes message_digest(ByteView point, ByteView message, ByteView id) {
    return Digest(Hash::kSm3).update(identity_digest(point, id)).update(message).value();
}

std::optional<Bytes> sign_digest(EVP_PKEY* key, ByteView digest) {
    const auto der = run_operation(prepared(key, EVP_PKEY_sign_init).get(), EVP_PKEY_sign, digest);
    return der ? std::optional(signature_from_der(*der)) : std::nullopt;
}

bool verify_digest(EVP_PKEY* key, ByteView digest, ByteView signature) {
    const KeyContext context = prepared(key, EVP_PKEY_verify_init);
    const Bytes der = signature_to_der(signature);
    return context && !der.empty() &&
           EVP_PKEY_verify(context.get(), der.data(), der.size(), digest.data(), digest.size()) == 1;
}

Bytes signature_to_der(ByteView signature) {
    const Signature parsed(ECDSA_SIG_new());
    if (signature.size() != kPairSize || !parsed)
        return {};
    // ECDSA_SIG_set0 takes over both numbers, hence the release; `parsed` frees them.
    ECDSA_SIG_set0(parsed.get(), big_number(signature.first(kNumberSize)).release(),
                   big_number(signature.last(kNumberSize)).release());
    return to_der(parsed.get(), i2d_ECDSA_SIG);
}

Bytes signature_from_der(ByteView der) {
    const Signature parsed = from_der<ECDSA_SIG_free>(der, d2i_ECDSA_SIG);
    return parsed ? pair_of(ECDSA_SIG_get0_r(parsed.get()), ECDSA_SIG_get0_s(parsed.get())) : Bytes();
}

std::optional<Ciphertext> encrypt(EVP_PKEY* key, ByteView plain) {
    if (plain.empty())
        return std::nullopt;
    const auto der = run_operation(prepared(key, EVP_PKEY_encrypt_init).get(), EVP_PKEY_encrypt, plain);
    // A failed encryption becomes empty bytes here, which `from_der` turns into null, so one test
    // covers both failures.
    const auto parsed = from_der<DerCiphertext_free>(der.value_or(Bytes()), d2i_DerCiphertext);
    if (!parsed)
        return std::nullopt;
    return Ciphertext{pair_of(parsed->x, parsed->y), octets(parsed->hash), octets(parsed->body)};
}

std::optional<Bytes> decrypt(EVP_PKEY* key, const Ciphertext& ciphertext) {
    const Owned<DerCiphertext, DerCiphertext_free> parts(DerCiphertext_new());
    // DerCiphertext_new has already made the numbers and strings, so they are filled in place and
    // `parts` frees them.
    if (ciphertext.point.size() != kPairSize || ciphertext.body.empty() || !parts ||
        !BN_bin2bn(ciphertext.point.data(), kNumberSize, parts->x) ||
        !BN_bin2bn(ciphertext.point.data() + kNumberSize, kNumberSize, parts->y) ||
        !set_octets(parts->hash, ciphertext.hash) || !set_octets(parts->body, ciphertext.body))
        return std::nullopt;
    const Bytes der = to_der(parts.get(), i2d_DerCiphertext);
    return run_operation(prepared(key, EVP_PKEY_decrypt_init).get(), EVP_PKEY_decrypt, der);
}

}  // namespace crypto::sm2
