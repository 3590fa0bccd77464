#include "settings.h"

#include "common/ini_parser.h"
#include "common/settings_file.h"
#include "platform/text.h"

namespace zrq {

Settings Settings::read() {
    const platform::Path file = settings_file("ZRQAppCOM.ini");
    IniParser ini;
    ini.load(file);

    Settings settings;
    for (const IniEntry& entry : ini.entries()) {
        if (entry.section != "ZRQAppCOM" || entry.value.empty())
            continue;
        const platform::Path path = file.parent_path() / platform::native_path(entry.value);
        if (entry.key == "KeyFolders")
            settings.key_folders.push_back(path);
    }
    if (const platform::Path data = platform::data_home(); settings.key_folders.empty() && !data.empty())
        settings.key_folders.push_back(data / "vemo_keys");
    return settings;
}

}  // namespace zrq
