// Session keys, SM4, MACs and digests. Padding is the host's business.

#include "card.h"
#include "crypto/cipher.h"
#include "crypto/sm2.h"

namespace sim::key {
namespace {

using Use = SessionKey::Use;

// The id is the 16-bit number after four bytes that are passed over.
uint16_t read_key_id(Request& request) {
    request.take(4);
    return request.u16();
}

SessionKey& session_key(Card& card, Request& request) {
    const auto found = card.session.keys.find(read_key_id(request));
    demand(found != card.session.keys.end(), SAR_KEYNOTFOUNTERR);
    return found->second;
}

// The wrapped key is opened with the container's exchange key. Any type other than RSA, an empty
// container included, takes the SM2 path.
Bytes import_key(Card& card, Request& request) {
    Container& container = card.users_container(request);
    request.u32();
    const Bytes wrapped = request.counted32();
    return card.add_session_key(container.type == kRsa ? rsa_unwrap(container, false, wrapped)
                                                       : sm2_unwrap(container, wrapped));
}

Bytes set_key(Card& card, Request& request) {
    // The length must be exact, although the four bytes after the key are not read.
    demand(request.left() == kBlock + 4, SAR_INDATALENERR);
    return card.add_session_key(request.take(kBlock));
}

// An id that is not there is no error: erase then does nothing and the command still succeeds.
Bytes close_key(Card& card, Request& request) {
    card.session.keys.erase(read_key_id(request));
    return {};
}

template <Use kUse>
Bytes begin(Card& card, Request& request) {
    SessionKey& key = session_key(card, request);
    const uint32_t algorithm = request.u32();
    const Bytes iv = request.take(MAX_IV_LEN);
    const uint32_t iv_size = request.u32();
    demand(request.left() == 8, SAR_INDATALENERR);
    demand(algorithm == SGD_SMS4_ECB || algorithm == SGD_SMS4_CBC, SAR_INVALIDPARAMERR);
    // A MAC is chained whatever the algorithm says, since its value is the last block of a chain.
    // For ECB the chain stays empty, which run_blocks takes to mean no chaining.
    const bool chained = kUse == Use::kMac || algorithm == SGD_SMS4_CBC;
    key.use = kUse;
    // A short IV is filled up with zeros to a block. Even a size of 0 gives a full block, so the
    // chain is not empty and chaining still happens.
    key.chain = chained ? zero_filled(Fields(iv).take(iv_size), kBlock) : Bytes();
    return {};
}

// Runs one portion through SM4 and keeps in the key what the next portion needs, so a message cut
// at block boundaries gives the same result as one sent whole.
Bytes run_blocks(SessionKey& key, Use use, ByteView input) {
    demand(key.use == use, SAR_NOTINITIALIZEERR);
    const crypto::CipherSetup setup{crypto::Cipher::kSm4, key.value, key.chain};
    const bool decrypting = use == Use::kDecrypting;
    Bytes output = demanded((decrypting ? crypto::decrypt : crypto::encrypt)(setup, input), SAR_INDATALENERR);
    // In CBC the next IV is the last block of ciphertext, which is the input when decrypting and
    // the output when encrypting. Empty input has no last block and leaves the chain alone.
    if (!key.chain.empty() && !input.empty())
        key.chain = to_bytes((decrypting ? input : ByteView(output)).last(kBlock));
    return output;
}

template <Use kUse, bool kLast>
Bytes step(Card& card, Request& request) {
    SessionKey& key = session_key(card, request);
    demand(kUse == Use::kMac || request.left() <= 1024, SAR_INDATALENERR);
    Bytes output = run_blocks(key, kUse, request.rest());
    // Reached only when the blocks were accepted. From then on the key refuses further steps until
    // a new begin.
    if (kLast)
        key.use = Use::kIdle;
    // The chain now holds the last enciphered block, which is the MAC. Portions before the last
    // answer with nothing.
    if (kUse == Use::kMac)
        return kLast ? key.chain : Bytes();
    return output;
}

Bytes begin_digest(Card& card, Request& request) {
    const std::map<uint8_t, crypto::Hash> hashes = {
        {SGD_SM3, crypto::Hash::kSm3}, {SGD_SHA1, crypto::Hash::kSha1}, {SGD_SHA256, crypto::Hash::kSha256}};
    demand(hashes.contains(request.p2), SAR_INVALIDPARAMERR);
    // Starting again drops a digest that was still running.
    card.session.digest.emplace(hashes.at(request.p2));
    // An identity without a key cannot be bound to anything.
    if (request.left() > 0 && Fields(request).u32() != request.left() - 4) {
        // The test above peeks through a copy, so the request has not moved. A body of only a
        // counted identity, say 16 and then 16 bytes, has 20 left, and 16 equals 20 - 4, so it is
        // skipped. With a key in front the first number is the bit length, 256.
        const Bytes point = sm2_point(request);
        // This has to go in before any of the message, because SM2 signs the hash of the identity
        // digest followed by the message.
        card.session.digest->update(crypto::sm2::identity_digest(point, request.counted32()));
    }
    return {};
}

Bytes update_digest(Card& card, Request& request) {
    demand(card.session.digest.has_value(), SAR_HASHOBJERR);
    demand(request.left() <= 256, SAR_INDATALENERR);
    card.session.digest->update(request.rest());
    return {};
}

Bytes end_digest(Card& card, Request&) {
    // The exchange empties the session's digest as it takes it, so a second end without a begin is
    // refused.
    const Bytes value = demanded(std::exchange(card.session.digest, std::nullopt), SAR_HASHOBJERR).value();
    // The reply has a fixed size: SHA-1 gives 4 + 20 bytes and 12 zeros, while SM3 and SHA-256
    // fill 4 + 32 exactly.
    return zero_filled(counted32(value), 36);
}

}  // namespace

// A MAC in one command and the end of a MAC in portions share one handler, since a last step with
// none before it covers the whole message.
Handlers symmetric_commands() {
    return {
        {0x80A0, import_key},
        {0x80A2, set_key},
        {0x80A4, begin<Use::kEncrypting>},
        {0x80A8, step<Use::kEncrypting, false>},
        {0x80AA, step<Use::kEncrypting, true>},
        {0x80AC, begin<Use::kDecrypting>},
        {0x80B0, step<Use::kDecrypting, false>},
        {0x80B2, step<Use::kDecrypting, true>},
        {0x80B4, begin_digest},
        {0x80B8, update_digest},
        {0x80BA, end_digest},
        {0x80BC, begin<Use::kMac>},
        {0x80BE, step<Use::kMac, true>},
        {0x80C0, step<Use::kMac, false>},
        {0x80C2, step<Use::kMac, true>},
        {0x80C4, close_key},
    };
}

}  // namespace sim::key
