// The SM2 key exchange (GM/T 0003.3) without its optional confirmation, under a container's exchange key.

#include <openssl/ec.h>

#include "card.h"
#include "crypto/sm2.h"

namespace sim::key {
namespace {

using crypto::big_number;
using crypto::BigNumber;
using Point = crypto::Owned<EC_POINT, EC_POINT_free>;

struct Peer {
    Bytes key;
    Bytes temporary_key;
    Bytes id;
};

/// 2^127 plus the low 127 bits of the point's x.
BigNumber reduced_x(ByteView point) {
    Bytes low_half = to_bytes(point.subspan(16, 16));
    low_half[0] |= 0x80;
    return big_number(low_half);
}

Point point_on(const EC_GROUP* curve, ByteView coordinates) {
    Point point(EC_POINT_new(curve));
    const Bytes encoded = concat({Bytes{0x04}, coordinates});
    demand(EC_POINT_oct2point(curve, point.get(), encoded.data(), encoded.size(), nullptr), SAR_INDATAERR);
    return point;
}

/// (d + x·r)(P + x'·R), where d and r are our keys and P and R the peer's.
Bytes shared_point(ByteView own_key, ByteView own_temporary_key, const Peer& peer) {
    const crypto::Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(NID_sm2));
    const crypto::Owned<BN_CTX, BN_CTX_free> scratch(BN_CTX_new());
    const EC_GROUP* curve = group.get();

    const BigNumber factor = reduced_x(sm2_point_of(own_temporary_key));
    BN_mul(factor.get(), factor.get(), big_number(own_temporary_key).get(), scratch.get());
    BN_mod_add(factor.get(), factor.get(), big_number(own_key).get(), EC_GROUP_get0_order(curve), scratch.get());

    const Point point = point_on(curve, peer.temporary_key);
    EC_POINT_mul(curve, point.get(), nullptr, point.get(), reduced_x(peer.temporary_key).get(), nullptr);
    EC_POINT_add(curve, point.get(), point.get(), point_on(curve, peer.key).get(), nullptr);
    EC_POINT_mul(curve, point.get(), nullptr, point.get(), factor.get(), nullptr);

    Bytes encoded(1 + crypto::sm2::kPairSize);
    demand(EC_POINT_point2oct(curve, point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded.data(), encoded.size(),
                              nullptr) == encoded.size(),
           SAR_INDATAERR);
    return to_bytes(ByteView(encoded).subspan(1));
}

Bytes agreed_key(ByteView own_key, const Agreement& own, const Peer& peer, bool as_sponsor) {
    const Bytes own_z = crypto::sm2::identity_digest(sm2_point_of(own_key), own.own_id);
    const Bytes peer_z = crypto::sm2::identity_digest(peer.key, peer.id);
    const Bytes first_block{0, 0, 0, 1};
    const Bytes secret = concat({shared_point(own_key, own.temporary_key, peer), as_sponsor ? own_z : peer_z,
                                 as_sponsor ? peer_z : own_z, first_block});
    return Fields(crypto::digest(crypto::Hash::kSm3, secret)).take(kBlock);
}

const Bytes& exchange_key(Card& card, Request& request) {
    return private_key_in(card.users_container(request), kSm2, false);
}

Peer read_peer(Request& request) {
    return {sm2_point(request), sm2_point(request), request.counted32()};
}

Bytes temporary_key_fields(const Agreement& agreement) {
    return concat({little<uint32_t>(256), sm2_point_of(agreement.temporary_key)});
}

Bytes begin_as_sponsor(Card& card, Request& request) {
    exchange_key(card, request);
    request.u32();
    const Agreement agreement{new_sm2_key(), request.counted32()};
    card.session.agreements[++card.session.last_id] = agreement;
    return concat({temporary_key_fields(agreement), little<uint32_t>(card.session.last_id)});
}

Bytes respond(Card& card, Request& request) {
    const Bytes& key = exchange_key(card, request);
    request.u32();
    const Peer sponsor = read_peer(request);
    const Agreement own{new_sm2_key(), request.counted32()};
    return concat({temporary_key_fields(own), card.add_session_key(agreed_key(key, own, sponsor, false))});
}

Bytes finish_as_sponsor(Card& card, Request& request) {
    const Bytes& key = exchange_key(card, request);
    const auto agreement = card.session.agreements.extract(request.u32());
    demand(!agreement.empty(), SAR_INVALIDHANDLEERR);
    return card.add_session_key(agreed_key(key, agreement.mapped(), read_peer(request), true));
}

}  // namespace

Handlers key_exchange_commands() {
    return {{0x8082, begin_as_sponsor}, {0x8084, respond}, {0x8086, finish_as_sponsor}};
}

}  // namespace sim::key
