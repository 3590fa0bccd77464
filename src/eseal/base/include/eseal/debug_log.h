#pragma once

#include <string_view>

/// One line in the log that the engine and the controls share. The message is UTF-8.
#define SEAL_LOG(message) ::eseal::WriteDebugLog(__FILE__, __LINE__, message)

namespace eseal {

constexpr std::string_view kSignLogName = "vemoSign.log";

/// Appends a line in GBK to a 0600 file in $XDG_STATE_HOME/vmo_log. These logs hold the text of sealed documents, so
/// they are written only for a user who has made that folder. Nothing is reported.
void WriteDebugLog(std::string_view source_file, int source_line, std::string_view message,
                   std::string_view log_name = kSignLogName);

/// Whether lines are being written: worth asking before a whole document is converted for one.
bool debug_log_enabled();

}  // namespace eseal
