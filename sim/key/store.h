#pragma once

#include <map>

#include "fields.h"

namespace sim::key {

struct Pin {
    Bytes key;
    uint32_t max_tries = 0;
    uint32_t tries_left = 0;
    uint32_t is_default = 1;
};

struct File {
    Bytes content;
    uint32_t read_rights = 0;
    uint32_t write_rights = 0;
};

struct KeySlot {
    Bytes private_key;  ///< SM2: d. RSA: N, e, d, p, q, dp, dq, qinv
    Bytes certificate;
};

enum ContainerType : uint32_t { kEmpty, kRsa, kSm2 };

struct Container {
    uint32_t id = 0;
    uint32_t type = kEmpty;
    KeySlot signing;
    KeySlot exchange;

    KeySlot& slot(bool for_signing) { return for_signing ? signing : exchange; }
};

struct Application {
    uint32_t id = 0;
    Pin so_pin;
    Pin user_pin;
    uint32_t create_file_rights = 0;
    std::map<std::string, File> files;
    std::map<std::string, Container> containers;
};

/// What a device keeps when it is unplugged.
struct Store {
    Bytes label;
    Bytes serial;
    Bytes auth_key;
    Bytes cd_area;
    uint32_t last_id = 0;  ///< applications and containers draw from one series
    std::map<std::string, Application> applications;
};

Bytes serialise(Store store);
/// Throws a Refusal for bytes that break off.
Store deserialise(ByteView bytes);

}  // namespace sim::key
