#pragma once

#include "common/app_config.h"
#include "common/json_param.h"

// What a request leaves unsaid comes from the settings.

/// Completes parsed parameters. A request without sign fields gets the default one.
void merge_appconfig_to_jsonparam(JsonParam& param, const AppConfig& config);

/// For a document that is opened without parameters: appends the default sign field.
void init_jsonparam_from_appconfig(JsonParam& param, const AppConfig& config);

/// Keyword, index and offsets are taken as one group, and so are page, left and bottom: without a keyword or without
/// a page, the whole group comes from the settings.
void complete_sig_pos(SignFieldInfo& position, const AppConfig& config);
