#pragma once

#include <string>

#include "platform/clock.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "tray/key_tray_config.h"
#include "tray/notice_exchange.h"
#include "tray/tray_log.h"

/// The tray's settings in a folder of the test's own, with one known key model, and its log.
struct TrayFolder {
    platform::Path folder = support::home() / "tray";
    KeyTrayConfig config{folder};
    TrayLog log;

    TrayFolder();
    std::string log_text() const { return support::read_log(log.file()); }
};

constexpr char kKnownModel[] = "096E_0703";
const int64_t kNewYear2030 = platform::epoch_seconds({2030, 1, 1, 12, 0, 0}, platform::kUtcPlus8);
const int64_t kEndOfJanuary2030 = platform::epoch_seconds({2030, 1, 31, 13, 0, 0}, platform::kUtcPlus8);

/// A new key of this model whose certificate ends at that moment, as near as the clock allows.
support::UsbKey plug_in_key_until(const std::string& name, const std::string& model, int64_t end,
                                  std::vector<std::string> options = {});
/// Gives the key this container id, which is the serial that the notice server is told.
void rename_container(const support::UsbKey& key, const std::string& id);

/// Channels "L1" to "Ln" at "http://n/1" to "http://n/n".
TitledAddresses channels(int count);
