#include "settings.h"

#include "common/settings_file.h"

namespace zrq {

Settings Settings::read() {
    return {.key_folders = key_folder_places()};
}

}  // namespace zrq
