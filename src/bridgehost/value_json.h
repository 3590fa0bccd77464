#pragma once

#include <json/value.h>

#include "web/page_control.h"

namespace web {

/// A page's argument as the kind that the method declares, with texts turned from UTF-8 into GBK. Nothing when the
/// argument cannot be read as that kind. A missing argument is null.
std::optional<Value> value_from_json(const Json::Value& argument, Kind kind);

/// A result or event argument for the page, with texts turned from GBK into UTF-8.
Json::Value value_to_json(const Value& value);

const char* kind_name(Kind kind);

}  // namespace web
