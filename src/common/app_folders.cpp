#include "common/app_folders.h"

#include "platform/folders.h"

using platform::Path;

namespace {

Path new_temp_file(ByteView bytes, std::string_view prefix, std::string_view extension) {
    const std::string suffix = "." + std::string(extension);
    return platform::create_unique_file(platform::temp_folder(), prefix, suffix, bytes).value_or(Path());
}

}  // namespace

Path get_module_folder() {
    return platform::program_folder();
}

Path get_cfg_ini_path() {
    return get_module_folder() / "cfg.ini";
}

Path get_app_data_folder() {
    const Path base = platform::data_home();
    return base.empty() ? Path() : platform::make_private_folder(base / "vemo_mhq");
}

Path get_log_folder(const std::string& cache_path) {
    const Path base = cache_path.empty() ? get_app_data_folder() / "" : Path(cache_path);
    const Path folder = base.native() + "log";
    return !base.empty() && platform::make_folders(folder) ? folder : Path();
}

Path make_temp_file_name(std::string_view prefix, std::string_view extension) {
    return new_temp_file({}, prefix, extension);
}

Path write_temp_file(ByteView bytes, std::string_view prefix, std::string_view extension) {
    return bytes.empty() ? Path() : new_temp_file(bytes, prefix, extension);
}
