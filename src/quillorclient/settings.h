#pragma once

#include <chrono>
#include <vector>

#include "common/log.h"

namespace svs {

struct Server {
    std::string host;
    uint16_t port = 0;
};

/// "QuillorClient.ini", where each setting is explained.
struct Settings {
    /// Nothing when the file cannot be read or names no server.
    static std::optional<Settings> read(const platform::Path& file);

    std::string application;
    std::vector<Server> servers;
    std::chrono::seconds timeout{};
    platform::Path log_file;
    LogLevel log_level = LogLevel::kInfo;
};

}  // namespace svs
