#pragma once

#include <vector>

#include "platform/file.h"

namespace zrq {

/// "ZRQAppCOM.ini", where each setting is explained.
struct Settings {
    static Settings read();

    std::vector<platform::Path> key_folders;
    platform::Path trust_anchors;
};

}  // namespace zrq
