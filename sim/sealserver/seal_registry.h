#pragma once

#include "platform/file.h"
#include "wire.h"

namespace sim {

/// The seals that the service knows, as small files in a folder. They are read for each call, so a person or a test
/// changes the service by changing them.
class SealRegistry {
public:
    explicit SealRegistry(platform::Path folder) : m_folder(std::move(folder)) {}

    /// The envelope of the reply. Throws std::invalid_argument for a call that the service does not have.
    std::string answer(const Call& call) const;

    /// The first line of a file in the folder, or a later one. Nothing when it is missing or empty.
    std::optional<std::string> line_of(const platform::Path& file, size_t index = 0) const;

private:
    std::string state_of(const std::string& seal_id) const;
    bool take_certificate(const std::string& seal_id, const std::string& container, const std::string& certificate,
                          const std::string& signature) const;
    bool log_sealing(const std::string& seal_id, const std::string& time, const std::string& description) const;

    platform::Path m_folder;
};

}  // namespace sim
