#pragma once

#include "platform/file.h"

namespace support {

/// Points HOME, TMPDIR and the XDG variables into a new folder, for this process and what it starts, and cuts both
/// off from the user's display and session bus. The folder goes away with this object. Every test runs in one.
/// When SUITE_KEEP_HOMES names a folder, the folder moves into it instead, labelled with `label`, for a look at what
/// a test left behind (scripts/secret-scan).
class IsolatedHome {
public:
    explicit IsolatedHome(std::string label = {});
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

private:
    std::string m_label;
    platform::ScopedPath m_folder;
};

/// The current home. Its name holds a blank and Chinese, so that every test meets such a path.
platform::Path home();

}  // namespace support
