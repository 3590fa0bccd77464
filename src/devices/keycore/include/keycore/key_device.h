#pragma once

#include <memory>

#include "keycore/command.h"

namespace keycore {

/// An open pad or key. Each library lets one call at a time reach its devices.
class KeyDevice {
public:
    explicit KeyDevice(std::unique_ptr<Link> link) : m_link(std::move(link)) {}

    /// Sends a command and gives the data of its reply. A secured one is enciphered under the channel key and closed
    /// with a MAC, and its reply is deciphered.
    Reply APDUInterface(Command command);

    /// For the secured commands whose data are two bytes and then a key or PIN block. Only that block is enciphered.
    /// `channel_key` is the key that the device will check the command with; it stays the library's channel key.
    void APDUInterfaceEx(Command command, SecretBytes channel_key);

    Bytes APDU_GenRandom(size_t count);

private:
    Bytes exchange_secured(Command& command, size_t reply_capacity);
    Bytes exchange(ByteView record, size_t reply_capacity);

    std::unique_ptr<Link> m_link;
};

/// Goes back to the configured channel key, and wipes the one that a PIN gave.
void forget_channel_key();

}  // namespace keycore
