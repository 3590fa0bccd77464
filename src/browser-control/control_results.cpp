// Handing the result of a signing to the page.

#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"
#include "common/sign_result.h"
#include "control_codes.h"
#include "mhq_control.h"
#include "platform/text.h"
#include "reader_launch.h"
#include "result_reading.h"
#include "result_watch.h"
#include "server_sign.h"

using namespace mhq_code;

namespace {

enum class Form { kShort, kFull };

/// The result in the form asked for; empty when it is of another version.
std::string checked_result(const std::string& content, Form form) {
    SignResult result;
    parse_sign_result(result, content);
    if (result.Version != kSignResultVersion) {
        QZ_LOG(kError) << "result version is not 2.0.0.0,version = " << result.Version;
        return {};
    }
    return form == Form::kShort ? make_simple_result(result) : build_result_json(result, false);
}

/// The reader names the signed file by the Base64 of its path, or sends its content in its place.
platform::Path readable_signed_file(const std::string& sign_pdf) {
    const platform::Path path = platform::native_path(as_text(base64_decode(sign_pdf)));
    return is_openable_pdf(path) && platform::read_file(path) ? path : platform::Path();
}

struct Outcome {
    std::string result;
    std::string signed_pdf;  ///< Base64, as the result carries it
};

/// The Result and signed file of a short form; nothing, with a log line, when they cannot be read.
std::optional<Outcome> outcome_of_short(const std::string& short_form) {
    const auto root = json::read(short_form);
    if (!root || !root->isObject()) {
        QZ_LOG(kError) << "parse result json failed, content = <" << short_form.size() << " bytes>";
        return std::nullopt;
    }
    for (const char* key : {"Result", "Reason"})
        if (!(*root)[key].isString()) {
            QZ_LOG(kError) << "json \"" << key << "\" is not a string parameter";
            return std::nullopt;
        }
    return Outcome{(*root)["Result"].asString(), (*root)["Reason"].asString()};
}

Outcome outcome_of_full(const std::string& content) {
    SignResult result;
    parse_sign_result(result, content);
    return {result.SigResult.empty() ? "-1" : result.SigResult.back().Result, result.SignPDF};
}

}  // namespace

std::string MhqControl::finish(std::string answer) {
    reset_parameters();
    return answer;
}

std::optional<std::string> MhqControl::result_content(std::string& answer) {
    // The server's answer, given when the signing started, is the result; no reader leaves a file then.
    if (!control_finds() && !m_direct_server) {
        QZ_LOG(kInfo) << "getSignResult for by other";
        std::optional<Bytes> text;
        if (find_result_of(result_file(), m_param.DocID, m_owner))
            text = result_claim::take(result_file(), m_owner);
        const std::lock_guard lock(m_result_mutex);
        m_result = text ? to_text(*text) : std::string();
    }
    std::string stored;
    {
        const std::lock_guard lock(m_result_mutex);
        stored = m_result;
    }
    QZ_LOG(kInfo) << "getSignResult m_sResult= <" << stored.size() << " bytes>";
    if (m_direct_server) {
        // It is not submitted again.
        answer = stored;
        return std::nullopt;
    }
    std::string content = to_text(base64_decode(stored));
    QZ_LOG(kInfo) << "result content = <" << content.size() << " bytes>";
    if (content.empty()) {
        answer = base64_encode(make_result_json(m_param.DocID, kNoResult, "result content is null"));
        return std::nullopt;
    }
    return content;
}

/// With signing on the server asked for after the reader's, the signed file goes to the server; only a file that
/// the reader signed, and that can be read, is submitted.
std::string MhqControl::answer_with_server(const std::string& answer, const std::string& signed_pdf, bool signed_ok) {
    if (m_param.Server.ServerSig.IsSig == "false") {
        QZ_LOG(kError) << "don't need ocx do anything";
        return base64_encode(make_result_json(m_param.DocID, kNotAsked, "don't need ocx do anything"));
    }
    if (!signed_ok)
        return answer;
    return base64_encode(sign_on_server(readable_signed_file(signed_pdf), m_param));
}

std::string MhqControl::getSignResult() {
    settle();
    QZ_LOG(kInfo) << "start getSignResult1";
    std::string answer;
    const auto content = result_content(answer);
    if (!content)
        return finish(answer);
    const std::string short_form = checked_result(*content, Form::kShort);
    const std::string short_answer = base64_encode(short_form);
    const auto outcome = outcome_of_short(short_form);
    if (!outcome || asks_client_sign())
        return finish(short_answer);
    return finish(answer_with_server(short_answer, outcome->signed_pdf, outcome->result == "0"));
}

std::string MhqControl::getSignResult2() {
    settle();
    QZ_LOG(kInfo) << "start getSignResult2";
    std::string answer;
    const auto content = result_content(answer);
    if (!content)
        return finish(answer);
    std::string stored;
    {
        const std::lock_guard lock(m_result_mutex);
        stored = m_result;
    }
    if (asks_client_sign()) {
        if (m_param.GetSignImage != 1) {
            QZ_LOG(kInfo) << "return no sign image";
            QZ_LOG(kInfo) << "retun result= <" << stored.size() << " bytes>";
            return finish(stored);
        }
        QZ_LOG(kInfo) << "return sign image";
        return finish(base64_encode(checked_result(*content, Form::kFull)));
    }
    const Outcome outcome = outcome_of_full(*content);
    return finish(answer_with_server(stored, outcome.signed_pdf, outcome.result == "0"));
}

int32_t MhqControl::check_result() {
    settle();
    if (find_result_of(result_file(), m_param.DocID, m_owner))
        return kOk;
    QZ_LOG(kInfo) << "no find result file";
    return kNoResultFile;
}

std::string MhqControl::Base64Encode(const std::string& data, const std::string& type) {
    if (type == "UTF") {
        // The text is taken as UTF-8 and sent on in the page's code page.
        const auto converted = platform::to_gbk_exactly(data);
        return converted && !converted->empty() ? base64_encode(*converted) : std::string();
    }
    if (type == "GBK")
        return base64_encode(data);
    return "not protect data type";
}

std::string MhqControl::Base64Decode(const std::string& base64) {
    QZ_LOG(kInfo) << "base64decode input= <" << base64.size() << " bytes>";
    const Bytes decoded = base64_decode(base64);
    std::string text = to_text(decoded);
    text.resize(std::min(text.size(), text.find('\0')));
    QZ_LOG(kInfo) << "base64decode output= <" << text.size() << " bytes>";
    return text;
}
