#include "common/settings_file.h"

#include "common/ini_parser.h"
#include "platform/text.h"

platform::Path settings_file(std::string_view name, const platform::Path& program_folder) {
    const platform::Path own_folder = platform::config_folder();
    const bool has_own = !own_folder.empty() && platform::file_exists(own_folder / name);
    return (has_own ? own_folder : program_folder) / name;
}

std::vector<platform::Path> key_folder_places() {
    const platform::Path file = settings_file("ZRQAppCOM.ini");
    IniParser ini;
    ini.load(file);
    std::vector<platform::Path> places;
    for (const IniEntry& entry : ini.entries())
        if (entry.section == "ZRQAppCOM" && entry.key == "KeyFolders" && !entry.value.empty())
            places.push_back(file.parent_path() / platform::native_path(entry.value));
    if (const platform::Path data = platform::data_home(); places.empty() && !data.empty())
        places.push_back(data / "vemo_keys");
    return places;
}
