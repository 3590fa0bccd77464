/*
 * Runs the commands of a simulated card and holds the checks that their handlers share. execute
 * finds the handler by the first two header bytes and turns its result, or the Refusal it throws,
 * into a status with data. Handlers reach applications and containers through the lookups here,
 * which refuse unknown ids. Proofs and MACs both use up the session's challenge, so a new one is
 * needed before the next.
 */
#include "card.h"

#include <algorithm>

#include "crypto/cipher.h"

namespace sim::key {
namespace {

constexpr size_t kMacSize = 4;

// merge keeps an entry that is already there, so the pad's commands, put in first, win over
// general ones with the same code.
Handlers commands_of(const Model& model) {
    Handlers all = model.is_pad ? pad_commands() : Handlers();
    for (auto* family : {device_commands, application_commands, file_commands, container_commands, rsa_commands,
                         sm2_commands, key_exchange_commands, symmetric_commands})
        all.merge(family());
    return all;
}

Bytes sm4_block(ByteView key, ByteView block) {
    return crypto::encrypt({crypto::Cipher::kSm4, key}, zero_filled(block, kBlock)).value();
}

}  // namespace

Bytes Card::execute(ByteView header, ByteView data) {
    const Handlers commands = commands_of(model);
    try {
        const auto command = commands.find(load_be<uint16_t>(header));
        demand(command != commands.end(), SAR_FILEERR);  // this family's status for "not supported"
        Request request(header, data);
        const Bytes reply = command->second(*this, request);
        // A stated length of 0 allows 256 bytes of reply. The two status bytes are not counted
        // here.
        demand(reply.size() <= (request.le() != 0 ? request.le() : 256u), SAR_BUFFER_TOO_SMALL);
        return concat({little<uint16_t>(0), reply});
    } catch (const Refusal& refusal) {
        // A refusal is answered with the low 16 bits of its status and no data.
        return little<uint16_t>(refusal.status);
    }
}

Application& Card::application(uint16_t id) {
    // The map is keyed by name, so finding an id takes a walk through the entries.
    const auto found = std::ranges::find_if(store.applications, [id](auto& entry) { return entry.second.id == id; });
    demand(found != store.applications.end(), SAR_APPLICATION_NOT_EXISTS);
    return found->second;
}

Container& Card::container(Request& request) {
    // Two fields are taken in this order: the application's id, then the container's.
    auto& containers = application(request.u16()).containers;
    const uint16_t id = request.u16();
    const auto found = std::ranges::find_if(containers, [id](auto& entry) { return entry.second.id == id; });
    demand(found != containers.end(), SAR_INVALIDHANDLEERR);
    return found->second;
}

Container& Card::users_container(Request& request) {
    // Reads the application's id from a copy of the fields, so that container can read it again
    // from the original.
    demand_rights(application(Fields(request).u16()), SECURE_USER_ACCOUNT);
    return container(request);
}

void Card::demand_rights(const Application& app, uint32_t allowed) {
    // The rights are bits, of which one in common is enough. An application without a login gets
    // an entry of 0 here, which allows nothing.
    demand(allowed == SECURE_ANYONE_ACCOUNT || (session.rights[app.id] & allowed) != 0, SAR_USER_NOT_LOGGED_IN);
}

bool Card::is_proof(ByteView proof, ByteView key) {
    // Emptied before the comparison, so a wrong proof uses up the challenge just as a right one
    // does. With no challenge set, no proof holds.
    const Bytes challenge = std::exchange(session.challenge, {});
    return !challenge.empty() && std::ranges::equal(proof, sm4_block(key, challenge));
}

Bytes Card::unwrap(const Request& request, ByteView key) {
    // The least is 2 leading bytes, one block of 16 and 4 of MAC, 22 in all.
    demand(request.data.size() >= 2 + kBlock + kMacSize, SAR_INDATALENERR);
    demand(!session.challenge.empty(), SAR_MACLENERR);
    const ByteView body = request.data.first(request.data.size() - kMacSize);

    const Bytes covered = concat({request.header, body});
    // The MAC chains from the challenge, so the same command gets another MAC under another
    // challenge. The challenge is gone even if the check below fails.
    Bytes state = zero_filled(std::exchange(session.challenge, {}), kBlock);
    for (size_t start = 0; start < covered.size(); start += kBlock) {
        // A short last block is filled with 0x80 and zeros: of 26 covered bytes, the second block
        // takes 16 to 25, then 0x80 at 26 and zeros up to 31. With 32 covered bytes nothing is
        // added.
        for (size_t i = start; i < start + kBlock; ++i)
            state[i - start] ^= i < covered.size() ? covered[i] : i == covered.size() ? 0x80 : 0;
        state = sm4_block(key, state);
    }
    // Only the first 4 bytes of the last state are compared, and nothing is deciphered until they
    // match.
    demand(std::ranges::equal(request.data.last(kMacSize), ByteView(state).first(kMacSize)), SAR_MACLENERR);
    return concat({body.first(2), sm4_decipher(key, body.subspan(2, kBlock)), body.subspan(2 + kBlock)});
}

Bytes Card::add_session_key(Bytes value) {
    demand(value.size() == kBlock, SAR_INDATALENERR);
    // The counter starts at 0 and is raised first, so the first key gets id 1.
    session.keys[++session.last_id] = {std::move(value)};
    return little<uint16_t>(session.last_id);
}

Bytes sm4_decipher(ByteView key, ByteView blocks) {
    return demanded(crypto::decrypt({crypto::Cipher::kSm4, key}, blocks), SAR_INDATALENERR);
}

const Bytes& private_key_in(Container& container, ContainerType type, bool for_signing) {
    // An empty slot is reported before a wrong type. The reference points into the container and
    // lasts no longer than the key stored there.
    const Bytes& key = container.slot(for_signing).private_key;
    demand(!key.empty(), SAR_KEYNOTFOUNTERR);
    demand(container.type == type, SAR_KEYINFOTYPEERR);
    return key;
}

}  // namespace sim::key
