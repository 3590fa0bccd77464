#pragma once

#include <json/value.h>

#include <initializer_list>
#include <utility>

inline Json::Value json_object(std::initializer_list<std::pair<const char*, Json::Value>> members) {
    Json::Value object(Json::objectValue);
    for (const auto& [key, value] : members)
        object[key] = value;
    return object;
}
