/*
 * Turns the request record into JSON text and reads the JSON fragments of single setters back into
 * it. The parse functions share one path: empty text is refused, read_fragment() parses the rest,
 * and a parser from the common code fills the matching part of the record. They return 0 or a
 * fragment code, which the caller maps to its own number.
 */
#include "parameter_text.h"

#include <json/value.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"
#include "control_codes.h"

namespace {

/// `complaint` is logged with the text's length: the text may hold an identity number.
std::optional<Json::Value> read_fragment(const std::string& text, const char* complaint) {
    auto value = json::read(text);
    if (!value)
        QZ_LOG(kError) << complaint << "<" << text.size() << " bytes>";
    return value;
}

// Null, "[]" and "{}" hold nothing; 0, false and an empty string are values and do not count.
bool reads_nothing(const Json::Value& value) {
    return value.isNull() || ((value.isArray() || value.isObject()) && value.empty());
}

}  // namespace

std::string parameter_json(const JsonParam& param) {
    Json::Value value = write_request_echo(param);
    // Replaces the plain value that the echo wrote, so the member must be set after it.
    value["InPDF"]["PDF"] = base64_encode(param.InPDF.PDF);
    return json::write_compact(value);
}

std::string server_to_string(const ServerOptions& server) {
    return json::write_compact(write_server_json(server));
}

uint32_t parse_sig_pos_text(JsonParam& param, const std::string& text) {
    if (text.empty())
        return fragment_code::kSigPos;
    const auto value = read_fragment(text, "parser json sig position failed, content = ");
    if (!value)
        return fragment_code::kSigPos;
    // Must come before the object check: "[]" is accepted as no position, while "[1]" is refused.
    if (reads_nothing(*value))
        return 0;
    if (!value->isObject())
        return fragment_code::kSigPos;
    return parse_sig_pos(*value, param.DefaultSigSetting.SigPos);
}

uint32_t parse_external_media_text(JsonParam& param, const std::string& text) {
    if (text.empty())
        return fragment_code::kExternalMediaEmpty;
    const auto value = read_fragment(text, "parser json external media failed, content = ");
    if (!value)
        return fragment_code::kExternalMediaNoJson;
    // Null or an empty list is not sorted out here but left to the parser, unlike for positions.
    return parse_external_media(*value, param.DefaultSigSetting.ExternalMedia);
}

uint32_t parse_multi_sig_text(JsonParam& param, const std::string& text) {
    if (text.empty())
        return fragment_code::kMultiSig;
    const auto value = read_fragment(text, "parser json multi sig failed, content = ");
    if (!value)
        return fragment_code::kMultiSig;
    // Writes to the list of several signatures, not to DefaultSigSetting as the two functions
    // above do.
    return parse_sig_setting_array(*value, param.SigSettings);
}

uint32_t check_doc_id(const JsonParam& param) {
    if (!param.DocID.empty())
        return 0;
    QZ_LOG(kError) << "DocID is empty!";
    return fragment_code::kDocIdEmpty;
}
