// Commands about the device as a whole.

#include "card.h"
#include "crypto/random.h"

namespace sim::key {
namespace {

constexpr size_t kTextField = 32;
constexpr size_t kCdBlock = 2048;

Bytes set_label_or_serial(Card& card, Request& request) {
    demand(request.left() <= (request.p1 ? 128 : kTextField), SAR_INDATALENERR);
    (request.p1 ? card.store.serial : card.store.label) = request.rest();
    return {};
}

Bytes information_or_serial(Card& card, Request& request) {
    if (request.p1)
        return zero_filled(card.store.serial, 128);
    const Bytes version{1, 0};
    const Bytes maker = zero_filled("Simulator", 64);
    return zero_filled(concat({version, maker, maker, zero_filled(card.store.label, kTextField),
                               zero_filled(card.store.serial, kTextField), version, card.model.firmware,
                               little<uint32_t>(SGD_SMS4_ECB | SGD_SMS4_CBC), little<uint32_t>(SGD_RSA | SGD_SM2_1),
                               little<uint32_t>(SGD_SM3 | SGD_SHA1 | SGD_SHA256), little<uint32_t>(SGD_SMS4_ECB)}),
                       286);
}

Bytes generate_prime(Card&, Request& request) {
    const crypto::BigNumber prime(BN_new());
    demand(request.le() <= 256 && BN_generate_prime_ex(prime.get(), 8 * request.le(), 0, nullptr, nullptr, nullptr),
           SAR_INVALIDPARAMERR);
    return crypto::bytes_of(prime.get(), request.le());
}

Bytes write_cd_block(Card& card, Request& request) {
    demand(request.left() == kCdBlock, SAR_INDATALENERR);
    card.store.cd_area.resize(request.p1_p2() * kCdBlock);
    append(card.store.cd_area, request.rest());
    return {};
}

Bytes random(Card& card, Request& request) {
    demand(request.le() <= 256, SAR_INDATALENERR);
    if (request.le() != 8)
        return crypto::random_bytes(request.le());
    return card.session.challenge = card.fixed_challenge.empty() ? crypto::random_bytes(8) : card.fixed_challenge;
}

Bytes authenticate(Card& card, Request& request) {
    card.session.authenticated = card.is_proof(request.rest(), card.store.auth_key);
    demand(card.session.authenticated, SAR_FAIL);
    return {};
}

Bytes change_auth_key(Card& card, Request& request) {
    demand(card.session.authenticated, SAR_USER_NOT_LOGGED_IN);
    const Bytes data = card.unwrap(request, card.model.default_auth_key);
    card.store.auth_key = to_bytes(ByteView(data).subspan(2, kBlock));
    return {};
}

Bytes initialise(Card& card, Request& request) {
    demand(card.unwrap(request, card.model.initial_channel_key).size() == 2 + 228, SAR_INDATALENERR);
    card.store.applications.clear();
    card.session = {};
    return {};
}

Bytes chip(Card& card, Request& request) {
    return request.p2 == 0 ? crypto::digest(crypto::Hash::kSm3, card.store.serial) : Bytes();
}

Bytes acknowledge(Card&, Request&) {
    return {};
}

}  // namespace

Handlers device_commands() {
    return {
        {0x8002, set_label_or_serial}, {0x8004, information_or_serial},
        {0x8006, generate_prime},      {0x8007, acknowledge},
        {0x800A, write_cd_block},      {0x800F, acknowledge},
        {0x8010, authenticate},        {0x8050, random},
        {0x805C, acknowledge},         {0x80EE, chip},
        {0x8412, change_auth_key},     {0x84E4, initialise},
    };
}

}  // namespace sim::key
