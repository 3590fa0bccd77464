#include "about.h"

#include <sys/stat.h>

#include "MHQAbout.h"
#include "common/version.h"
#include "platform/clock.h"
#include "platform/folders.h"

void show_about_box(platform::WindowHandle parent) {
    // The date of the program's file, as a compiled-in date would make every build differ.
    struct stat program {};
    stat(platform::module_path().c_str(), &program);
    const std::string date = platform::readable_time_text(platform::local_time(program.st_mtime));
    const std::string version(get_file_version_text());

    MHQAboutWindow box;
    box.set_build_date(date.c_str(), static_cast<int>(date.size()));
    box.set_version(version.c_str(), static_cast<int>(version.size()));
    box.set_update_version(version.c_str(), static_cast<int>(version.size()));
    box.show_dialog(parent);
}
