#pragma once

#include "sim/authority.h"

/// The files in which a key carries a seal for office documents; docs/seal-formats.md has their layout.
namespace sim {

struct SealOrder {
    int32_t id = 0;
    std::string name;
    std::string service_url;
    uint8_t permission = 0;
    Bytes picture;
};

/// "ESEAL", signed by a seal maker whom the authority certifies for the occasion.
Bytes eseal_file(const SealOrder& order, const Authority& authority);

/// "stamp2", which holds only the name and the picture.
Bytes stamp_file(const SealOrder& order);

/// The name in the certificate of a key folder.
std::string holder_of(const platform::Path& key_folder);

}  // namespace sim
