#include "crypto/rsa.h"

#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include "card.h"
#include "crypto/random.h"

namespace sim::key {
namespace {

namespace rsa = crypto::rsa;

constexpr size_t kExponentSize = 4;

/// The numbers of a private key, in the order in which they travel and are stored.
struct Number {
    const char* name;
    size_t halves;  ///< its size in halves of the modulus; 0 for the public exponent

    size_t size(size_t modulus_size) const { return halves == 0 ? kExponentSize : halves * modulus_size / 2; }
};
constexpr Number kNumbers[] = {
    {OSSL_PKEY_PARAM_RSA_N, 2},         {OSSL_PKEY_PARAM_RSA_E, 0},
    {OSSL_PKEY_PARAM_RSA_D, 2},         {OSSL_PKEY_PARAM_RSA_FACTOR1, 1},
    {OSSL_PKEY_PARAM_RSA_FACTOR2, 1},   {OSSL_PKEY_PARAM_RSA_EXPONENT1, 1},
    {OSSL_PKEY_PARAM_RSA_EXPONENT2, 1}, {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, 1},
};
constexpr size_t kHalvesInAKey = 9;

size_t modulus_size_for(uint32_t bits) {
    demand(bits == 1024 || bits == 2048, SAR_RSAMODULUSLENERR);
    return bits / 8;
}

size_t modulus_size_of(ByteView private_key) {
    return (private_key.size() - kExponentSize) * 2 / kHalvesInAKey;
}

Bytes new_key(uint32_t bits) {
    const size_t size = modulus_size_for(bits);
    const crypto::Key key = rsa::generate(bits);
    Bytes packed;
    for (const Number& number : kNumbers)
        append(packed, crypto::bytes_of(crypto::key_number(key.get(), number.name).get(), number.size(size)));
    return packed;
}

crypto::Key unpacked(ByteView private_key) {
    Fields fields(private_key);
    const crypto::Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> parameters(OSSL_PARAM_BLD_new());
    std::vector<crypto::BigNumber> values;
    for (const Number& number : kNumbers) {
        values.push_back(crypto::big_number(fields.take(number.size(modulus_size_of(private_key)))));
        OSSL_PARAM_BLD_push_BN(parameters.get(), number.name, values.back().get());
    }
    return crypto::key_from_parameters("RSA", parameters.get(), true);
}

/// Reads an RSAPRIVATEKEYBLOB, whose numbers stand at the end of fields made for 2048 bits.
Bytes key_from_blob(Fields blob) {
    blob.u32();
    const size_t size = modulus_size_for(blob.u32());
    Bytes packed;
    for (const Number& number : kNumbers)
        append(packed, ByteView(blob.take(number.size(MAX_RSA_MODULUS_LEN))).last(number.size(size)));
    return packed;
}

crypto::Key read_public_key(Request& request) {
    const Bytes modulus = request.take(modulus_size_for(request.u32()));
    return rsa::public_key(modulus, request.take(kExponentSize));
}

void store_key(Container& container, bool for_signing, Bytes key) {
    demand(container.type != kSm2, SAR_KEYINFOTYPEERR);
    container.type = kRsa;
    container.slot(for_signing).private_key = std::move(key);
}

Bytes generate_external(Card&, Request& request) {
    return new_key(request.u16());
}

Bytes generate(Card& card, Request& request) {
    Container& container = card.users_container(request);
    const Bytes key = new_key(request.u16());
    store_key(container, request.p1, key);
    return Fields(key).take(modulus_size_of(key) + kExponentSize);
}

Bytes import_plain(Card& card, Request& request) {
    Container& container = card.users_container(request);
    store_key(container, request.p1, key_from_blob(request));
    return {};
}

Bytes import_wrapped(Card& card, Request& request) {
    Container& container = card.users_container(request);
    demand(request.u32() == SGD_SMS4_ECB, SAR_INVALIDPARAMERR);
    const Bytes wrapping_key = rsa_unwrap(container, true, request.counted32());
    store_key(container, false, key_from_blob(Fields(sm4_decipher(wrapping_key, request.counted32()))));
    return {};
}

Bytes sign(Card& card, Request& request) {
    const crypto::Key key = unpacked(private_key_in(card.users_container(request), kRsa, true));
    return counted32(demanded(rsa::sign(key.get(), request.rest()), SAR_INDATALENERR));
}

Bytes verify(Card&, Request& request) {
    const crypto::Key key = read_public_key(request);
    const Bytes data = request.counted32();
    demand(rsa::recover(key.get(), request.counted32()) == data, SAR_HASHNOTEQUALERR);
    return {};
}

Bytes export_session_key(Card& card, Request& request) {
    card.container(request);
    request.u32();
    const Bytes session_key = crypto::random_bytes(kBlock);
    const Bytes wrapped = demanded(rsa::encrypt(read_public_key(request).get(), session_key), SAR_RSAENCERR);
    return concat({card.add_session_key(session_key), wrapped});
}

Bytes external_public(Card&, Request& request) {
    const crypto::Key key = read_public_key(request);
    return counted32(demanded(rsa::encrypt(key.get(), request.counted32(), rsa::Padding::kNone), SAR_RSAENCERR));
}

Bytes external_private(Card&, Request& request) {
    const size_t size = modulus_size_for(request.u32());
    const crypto::Key key = unpacked(request.take(size * kHalvesInAKey / 2 + kExponentSize));
    return counted32(demanded(rsa::decrypt(key.get(), request.counted32(), rsa::Padding::kNone), SAR_RSADECERR));
}

}  // namespace

Bytes rsa_public_fields(ByteView private_key) {
    const size_t size = modulus_size_of(private_key);
    return concat({little<uint16_t>(8 * size), private_key.subspan(size, kExponentSize), private_key.first(size)});
}

Bytes rsa_unwrap(Container& container, bool for_signing, ByteView wrapped) {
    return demanded(rsa::decrypt(unpacked(private_key_in(container, kRsa, for_signing)).get(), wrapped), SAR_RSADECERR);
}

Handlers rsa_commands() {
    return {
        {0x8052, generate_external},  {0x8054, generate},        {0x8058, sign},
        {0x805A, export_session_key}, {0x805E, import_wrapped},  {0x80D8, import_plain},
        {0x80E8, external_private},   {0x80EA, external_public}, {0x80EC, verify},
    };
}

}  // namespace sim::key
