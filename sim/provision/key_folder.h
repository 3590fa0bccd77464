#pragma once

#include "sim/authority.h"

namespace sim {

struct KeyOrder {
    std::string name;
    std::string pin;
    bool sm2 = false;
    /// An empty identifier leaves its extension out of the certificate.
    std::string owner_id;
    std::string entity_id;
    std::string vid_pid;
    int64_t valid_from = 0;
    int64_t valid_until = 0;
    Bytes picture;
};

/// Makes a new key in a folder that does not exist yet, and gives its container name.
std::string make_key_folder(const Authority& authority, const KeyOrder& order, const platform::Path& folder);

}  // namespace sim
