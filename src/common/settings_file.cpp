#include "common/settings_file.h"

platform::Path settings_file(std::string_view name, const platform::Path& program_folder) {
    const platform::Path own_folder = platform::config_folder();
    const bool has_own = !own_folder.empty() && platform::file_exists(own_folder / name);
    return (has_own ? own_folder : program_folder) / name;
}
