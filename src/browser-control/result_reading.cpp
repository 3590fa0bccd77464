#include "result_reading.h"

#include <json/value.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"

namespace {

using namespace result_reading_code;

bool is_empty(const Json::Value& value) {
    return value.isNull() || ((value.isArray() || value.isObject()) && value.empty());
}

bool is_int32(const Json::Value& value) {
    return value.isInt() && (value.type() == Json::intValue || value.type() == Json::uintValue);
}

/// A member that is empty leaves `target`; one of another kind fails, with `complaint` unless it is null.
bool read_text(const Json::Value& object, const char* key, std::string& target, const char* complaint) {
    const Json::Value& value = json::member(object, key);
    if (is_empty(value))
        return true;
    if (value.isString()) {
        target = value.asString();
        return true;
    }
    if (complaint)
        QZ_LOG(kError) << complaint;
    return false;
}

bool read_int(const Json::Value& object, const char* key, int& target, const char* complaint) {
    const Json::Value& value = json::member(object, key);
    if (is_empty(value))
        return true;
    if (is_int32(value)) {
        target = value.asInt();
        return true;
    }
    if (complaint)
        QZ_LOG(kError) << complaint;
    return false;
}

bool parse_token(const Json::Value& value, SignTypeInfo& token) {
    return read_text(value, "Token", token.Token, "parse token failed") &&
           read_text(value, "TimeSource", token.TimeSource, "parse TimeSource failed");
}

bool parse_result_media(const Json::Value& value, ResultMedia& media) {
    if (is_empty(value) || !value.isObject()) {
        QZ_LOG(kError) << "parse media element json object failed, object is null or empty!";
        return false;
    }
    std::string content;
    const bool read = read_int(value, "MediaIndex", media.MediaIndex, "parse MediaIndex failed") &&
                      read_int(value, "IsName", media.IsName, "parse IsName failed") &&
                      read_text(value, "Type", media.Type, "parse Type failed") &&
                      read_text(value, "SubType", media.SubType, "parse SubType failed") &&
                      read_text(value, "Content", content, "parse Content failed");
    media.Content = base64_decode(content);
    return read;
}

bool parse_sig_result(const Json::Value& value, SigResult& item) {
    if (value.isNull())
        return true;
    if (!value.isObject()) {
        QZ_LOG(kError) << "parse sigindex failed";
        return false;
    }
    std::string image;
    if (!read_int(value, "SigIndex", item.SigIndex, "parse sigindex failed") ||
        !read_text(value, "Result", item.Result, "parse Result failed") ||
        !read_text(value, "Reason", item.Reason, "parse Reason failed") ||
        !read_text(value, "SignImage", image, "parse SignImage failed"))
        return false;
    if (value.isMember("SignImage") && value["SignImage"].isString())
        item.SignImage = decrypt_sign_image(base64_decode(image));
    if (!read_text(value, "Signer", item.Signer, "parse Signer failed") ||
        !read_text(value, "UserID", item.UserID, "parse UserID failed"))
        return false;
    if (const Json::Value& token = json::member(value, "SignType");
        (token.isNull() || token.isObject()) && !parse_token(token, item.SignType))
        return false;
    if (!read_text(value, "SignTime", item.SignTime, "parse SignTime failed"))
        return false;
    const Json::Value& media = json::member(value, "Media");
    if (media.isArray())
        for (const Json::Value& element : media) {
            ResultMedia read;
            if (!parse_result_media(element, read))
                return false;
            item.Media.push_back(std::move(read));
        }
    return true;
}

bool parse_doc_image(const Json::Value& value, DocImage& image) {
    if (value.isNull())
        return true;
    if (!value.isObject())
        return false;
    return read_text(value, "Content", image.Content, nullptr) && read_int(value, "Type", image.Type, nullptr) &&
           read_int(value, "Name", image.Name, nullptr) && read_int(value, "Length", image.Length, nullptr) &&
           read_int(value, "Width", image.Width, nullptr) && read_int(value, "Height", image.Height, nullptr) &&
           read_int(value, "XDPI", image.XDPI, nullptr) && read_int(value, "YDPI", image.YDPI, nullptr) &&
           read_int(value, "BitsPerPixel", image.BitsPerPixel, nullptr) &&
           read_int(value, "PageCount", image.PageCount, nullptr);
}

/// Takes the elements in order until the first that fails.
template <typename Item, typename Read>
void read_list(const Json::Value& array, std::vector<Item>& items, Read read) {
    if (!array.isArray())
        return;
    for (const Json::Value& element : array) {
        Item item;
        if (!read(element, item))
            return;
        items.push_back(std::move(item));
    }
}

}  // namespace

uint32_t parse_sign_result(SignResult& result, const std::string& text) {
    if (text.empty())
        return kEmpty;
    const auto root = json::read(text);
    if (!root) {
        QZ_LOG(kError) << "parser json result failed, content = <" << text.size() << " bytes>";
        return kNoJson;
    }
    if (is_empty(json::member(*root, "Version"))) {
        QZ_LOG(kError) << "SignResult2 not support v1!";
        return kNoVersion;
    }
    if (!read_text(*root, "Version", result.Version, "json \"Version\" is not a string parameter"))
        return kVersionNotText;
    if (!read_text(*root, "DocID", result.DocID, "json \"DocID\" is not a string parameter"))
        return kDocIdNotText;
    if (!read_text(*root, "SignPDF", result.SignPDF, "json \"SignPDF\" is not a string parameter"))
        return kSignPdfNotText;
    const size_t signatures = result.SigResult.size();
    read_list(json::member(*root, "SigResult"), result.SigResult, parse_sig_result);
    const Json::Value& signature_list = json::member(*root, "SigResult");
    const bool all_signatures =
        !signature_list.isArray() || result.SigResult.size() - signatures == signature_list.size();
    if (all_signatures)
        read_list(json::member(*root, "ExpDocImage"), result.ExpDocImage, parse_doc_image);
    return 0;
}

std::string make_simple_result(const SignResult& result) {
    Json::Value simple;
    simple["DocID"] = result.DocID;
    if (result.SigResult.empty()) {
        simple["Result"] = "-1";
        simple["Reason"] = "User not sign";
    } else {
        const SigResult& last = result.SigResult.back();
        simple["Result"] = last.Result;
        simple["Reason"] = last.Result == "0" ? result.SignPDF : last.Reason;
        simple["SignImage"] = base64_encode(last.SignImage);
    }
    return json::write_styled(simple);
}
