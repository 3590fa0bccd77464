/*
 * Sets up authorities and USB keys in the test's home, by copying samples of the build or by
 * running the `provision` program. Both ways of plugging in a key first make sure that the test's
 * authority exists and is trusted. A key is a numbered folder, and its container and serial number
 * are read back from its "key.ini".
 */
#include "support/keys.h"

#include <stdexcept>

#include "common/ini_parser.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/home.h"
#include "support/programs.h"

namespace support {
namespace {

namespace fs = std::filesystem;

void provision(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), sim_folder() / "provision");
    if (const Finished result = run(arguments); result.status != 0)
        throw std::runtime_error(result.errors);
}

/// False when this user may not read the build's samples, whose keys are the builder's alone.
bool copy_sample(const char* name, const platform::Path& to) {
    std::error_code unreadable;
    fs::create_directories(to);
    // The error code keeps a failed copy from throwing, so that the caller can provision instead.
    // What was copied up to then is removed below.
    fs::copy(sim_folder() / "samples" / name, to, fs::copy_options::recursive, unreadable);
    if (unreadable)
        fs::remove_all(to);
    return !unreadable;
}

platform::Path next_key_folder() {
    // Counts for the whole process, so no folder name comes twice. The zeros keep names in plug-in
    // order: key000002 sorts before key000010.
    static int count = 0;
    return platform::data_home() / "vemo_keys" / platform::formatted("key%06d", ++count);
}

UsbKey key_in(const platform::Path& folder) {
    IniParser description;
    description.load(folder / "key.ini");
    // Joined as container, slash, serial; UsbKey::serial cuts at the first slash.
    return {folder, description.get_string("Container", "Key") + '/' + description.get_string("Serial", "Key")};
}

}  // namespace

platform::Path authority() {
    platform::Path folder = home() / "authority";
    // The folder itself marks the work as done. Trust is provisioned for a copied authority as
    // well as for a new one.
    if (!fs::exists(folder)) {
        if (!copy_sample("authority", folder))
            provision({"authority", folder});
        provision({"trust", folder});
    }
    return folder;
}

platform::Path new_authority(const std::string& name) {
    platform::Path folder = home() / name;
    provision({"authority", folder});
    return folder;
}

void trust(const platform::Path& authority) {
    provision({"trust", authority});
}

UsbKey plug_in_key(KeyType type) {
    // A copied key never passes through provision, so without this call the authority might not
    // exist.
    authority();
    const platform::Path folder = next_key_folder();
    // Made as the build makes its samples, when they cannot be copied.
    const bool rsa = type == KeyType::kRsa;
    if (!copy_sample(rsa ? "rsa" : "sm2", folder))
        provision({"key", authority(), folder, "--type", rsa ? "rsa" : "sm2", "--name", rsa ? "张三" : "李四", "--pin",
                   kKeyPin});
    return key_in(folder);
}

UsbKey plug_in_new_key(const std::string& name, const std::vector<std::string>& options) {
    const platform::Path folder = next_key_folder();
    std::vector<std::string> arguments = {"key", authority(), folder, "--name", name, "--pin", kKeyPin};
    arguments.insert(arguments.end(), options.begin(), options.end());
    provision(arguments);
    return key_in(folder);
}

void register_pad() {
    provision({"pad", authority()});
}

}  // namespace support
