#pragma once

#include <optional>

#include "common/app_config.h"
#include "common/json_param.h"
#include "common/reader_instance.h"

/// What a command line asks for: `InkDesk [-close | DOCUMENT [BASE64 | -ini FILE]]`.
struct ReaderOrder {
    bool close = false;
    /// An absolute path or a web address; empty when none is named.
    std::string document;
    /// Completed from the settings.
    std::optional<JsonParam> param;
};

/// Nothing, with a log line, when the parameters are refused. The file after "-ini" is deleted.
std::optional<ReaderOrder> read_command_line(const CommandLine& line, const AppConfig& config);
