/*
 * Prepares what the tray tests share: a settings folder that knows one key model, keys whose
 * certificate ends at a chosen moment, and numbered channels for a window. A key must be plugged
 * in before its container can be renamed, because the renaming starts from the description in its
 * folder.
 */
#include "tray_fixture.h"

#include "common/ini_parser.h"

TrayFolder::TrayFolder() : log(platform::state_home() / "vemo" / "vemoKeyTray.log") {
    support::write_file(folder / "DriverCfg" / "usbKeyCfg.ini", "[096E_0703]\nname=证书钥匙\n");
    platform::make_folders(log.file().parent_path());
}

support::UsbKey plug_in_key_until(const std::string& name, const std::string& model, int64_t end,
                                  std::vector<std::string> options) {
    // The option gets a distance in seconds, so the wanted moment is measured from the system
    // clock.
    const int64_t from_now = end - platform::system_clock().now();
    options.insert(options.end(), {"--vid-pid", model, "--valid-until", std::to_string(from_now)});
    return support::plug_in_new_key(name, options);
}

void rename_container(const support::UsbKey& key, const std::string& id) {
    IniParser description;
    // Loaded before the write below, which replaces the whole file and keeps only Serial and
    // VidPid.
    description.load(key.folder / "key.ini");
    support::write_file(key.folder / "key.ini", "[Key]\nSerial=" + description.get_string("Serial", "Key") +
                                                    "\nContainer=" + id +
                                                    "\nVidPid=" + description.get_string("VidPid", "Key") + '\n');
}

TitledAddresses channels(int count) {
    TitledAddresses links;
    for (int i = 1; i <= count; ++i)
        links["L" + std::to_string(i)] = "http://n/" + std::to_string(i);
    return links;
}
