#include "common/json_param.h"
#include "member_reader.h"

namespace {

bool refuse(std::string_view key) {
    QZ_LOG(kError) << "parse " << key << " failed";
    return false;
}

bool read(const Json::Value& item, std::string_view key, std::string& into) {
    const Json::Value& value = json::member(item, key);
    if (!value.isString())
        return !is_given(value) || refuse(key);
    into = value.asString();
    return true;
}

bool read(const Json::Value& item, std::string_view key, int& into) {
    const Json::Value& value = json::member(item, key);
    if (!is_json_integer(value))
        return !is_given(value) || refuse(key);
    into = value.asInt();
    return true;
}

bool has_members(const Json::Value& item, std::string_view kind) {
    if (item.isObject() && is_given(item))
        return true;
    QZ_LOG(kError) << "parse " << kind << " element json object failed, object is null or empty!";
    return false;
}

bool read_required_hash(const Json::Value& item, std::string& into) {
    return json::member(item, "Hash").isString() ? read(item, "Hash", into) : refuse("Hash");
}

}  // namespace

bool CaptureMediaItem::parse(const Json::Value& value) {
    return has_members(value, "media") && read(value, "IsName", IsName) && read(value, "Type", Type) &&
           read(value, "SubType", SubType);
}

bool ExternalMediaItem::parse(const Json::Value& value) {
    return has_members(value, "external media") && read(value, "Type", Type) && read(value, "SubType", SubType) &&
           read(value, "Hash", Hash) && read(value, "Position", Position);
}

bool MediaElement::parse(const Json::Value& value, bool hash_required) {
    return has_members(value, "Media") && read(value, "Content", Content) && read(value, "IsName", IsName) &&
           read(value, "Type", Type) && read(value, "SubType", SubType) &&
           (!hash_required || read_required_hash(value, Hash)) && read(value, "Position", Position);
}
