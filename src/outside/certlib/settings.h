#pragma once

#include <vector>

#include "platform/file.h"

namespace zrq {

/// "ZRQAppCOM.ini", where each setting is explained. Its `TrustAnchors` is read with the rule of crypto/trust.h.
struct Settings {
    static Settings read();

    std::vector<platform::Path> key_folders;
};

}  // namespace zrq
