#include "keycore/key_device.h"

#include <algorithm>

#include "keycore/secure_channel.h"

namespace keycore {
namespace {

constexpr size_t kBlockPrefixSize = 2;

/// One for each loaded library. Empty until it is first needed or replaced.
SecretBytes g_channel_key;

ByteView current_channel_key() {
    if (g_channel_key.empty())
        g_channel_key = initial_channel_key();
    return g_channel_key.view();
}

/// The length at the start of a secured reply counts from its own first byte.
Reply deciphered(Bytes data) {
    if (data.empty())
        return Reply(data);
    require(decrypt_blocks(current_channel_key(), data), kTransportFailure);
    const SecretBytes plain(std::move(data));
    return Reply(Reply(plain.view()).take(load_le<uint16_t>(plain.view())));
}

}  // namespace

Reply KeyDevice::APDUInterface(Command command) {
    const size_t capacity = expected_reply_size(command.record());
    if (!command.is_secured())
        return Reply(SecretBytes(exchange(command.record(), capacity)).view());
    encrypt_blocks(current_channel_key(), command.data());
    return deciphered(exchange_secured(command, capacity));
}

void KeyDevice::APDUInterfaceEx(Command command, SecretBytes channel_key) {
    g_channel_key = std::move(channel_key);
    command.secured();
    encrypt_blocks(current_channel_key(), command.data().subspan(kBlockPrefixSize, kBlockSize));
    exchange_secured(command, expected_reply_size(command.record(), 0));
}

Bytes KeyDevice::APDU_GenRandom(size_t count) {
    return to_bytes(APDUInterface(Command(Ins::kRandom).expect(count)).take(count));
}

Bytes KeyDevice::exchange_secured(Command& command, size_t reply_capacity) {
    const size_t covered = command.record().size();
    command.field({}, kMacSize);
    const Bytes challenge = APDU_GenRandom(kChallengeSize);
    const Bytes mac = command_mac(current_channel_key(), challenge, command.record().first(covered));
    std::ranges::copy(mac, command.data().last(kMacSize).begin());
    return exchange(command.record(), reply_capacity);
}

Bytes KeyDevice::exchange(ByteView record, size_t reply_capacity) {
    const SecretBytes reply(m_link->exchange(record, reply_capacity).value_or(Bytes()));
    require(reply.size() >= kStatusSize, kTransportFailure);
    const uint16_t status = load_le<uint16_t>(reply.view());
    require(status == 0, kDeviceStatusBase + status);
    return to_bytes(reply.view().subspan(kStatusSize));
}

void forget_channel_key() {
    g_channel_key = {};
}

}  // namespace keycore
