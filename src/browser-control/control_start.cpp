// Starting a signing: from the whole parameter JSON or from what the setters filled, by the reader or the server.

#include "common/base64.h"
#include "common/ini_parser.h"
#include "common/log.h"
#include "common/sign_result.h"
#include "control_codes.h"
#include "mhq_control.h"
#include "parameter_text.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "reader_launch.h"
#include "result_watch.h"
#include "server_sign.h"

using namespace mhq_code;

namespace {

constexpr char kParameterFile[] = "vemo_mhq_parameter.ini";
constexpr int32_t kMillisecondsPerSecond = 1000;

int32_t configured_timeout_seconds() {
    IniParser file;
    file.load(platform::program_folder() / "AppConfig.ini");
    return file.get_int("TimeOut", "MHQInterface", 0);
}

/// The file that reading the parameters wrote a document sent as content into, if it did.
platform::ScopedPath sent_copy_of(const JsonParam& read, const JsonParam& before) {
    const InputPdf& pdf = read.InPDF;
    return pdf.isName == 0 && !pdf.PDF.empty() && pdf.PDF != before.InPDF.PDF ? platform::ScopedPath(pdf.PDF)
                                                                              : platform::ScopedPath();
}

/// Reads the decoded parameters into a copy, so that refused ones change nothing, and gives the copy of a document
/// that they sent as content, which goes away unless the caller keeps it. A path may have been written with single
/// backslashes, which is no JSON; only then are they read as separators.
std::optional<JsonParam> parsed_parameters(const JsonParam& current, const std::string& text,
                                           platform::ScopedPath& sent_copy) {
    for (const bool mended : {false, true}) {
        std::string attempt = text;
        if (mended) {
            if (text.find('\\') == std::string::npos)
                break;
            attempt.clear();
            for (const char c : text)
                attempt += c == '\\' ? std::string("//") : std::string(1, c);
        }
        JsonParam param = current;
        const uint32_t code = param.parse(attempt);
        sent_copy = sent_copy_of(param, current);
        if (code != 0) {
            QZ_LOG(kError) << "parse json parameter failed, rv = " << code;
            continue;
        }
        if (check_doc_id(param) != 0) {
            QZ_LOG(kError) << "check json param failed";
            return std::nullopt;
        }
        if (!param.OutFilePath.BaseName.empty() && !platform::is_one_path_component(param.OutFilePath.BaseName)) {
            QZ_LOG(kError) << "out file base name is not a file name";
            return std::nullopt;
        }
        if (!param.OutFilePath.Path.empty() && !platform::is_users_own_folder(param.OutFilePath.Path)) {
            QZ_LOG(kError) << "out file path is no folder of this user's own: " << param.OutFilePath.Path;
            return std::nullopt;
        }
        return param;
    }
    return std::nullopt;
}

int32_t save_json_param(const std::string& text, const platform::Path& path) {
    if (path.empty()) {
        QZ_LOG(kError) << "insert file name is null";
        return kParameterFileUnnamed;
    }
    platform::remove_file(path);
    if (!platform::replace_file(path, text, platform::Access::kOwnerOnly)) {
        QZ_LOG(kError) << "create file " << path << " failed";
        return kParameterFileNotCreated;
    }
    return kOk;
}

}  // namespace

void MhqControl::end_request() {
    m_watch.reset();
    result_claim::stop_waiting(m_owner);
    m_reset_wanted = false;
    m_direct_server = false;
    const std::lock_guard lock(m_result_mutex);
    m_result.clear();
}

void MhqControl::take_outcome(std::optional<std::string> result) {
    {
        const std::lock_guard lock(m_result_mutex);
        m_result = result ? std::move(*result) : std::string();
    }
    if (!result)
        m_reset_wanted = true;
    QZ_LOG(kInfo) << "OnFireFindResult output= " << (result ? 0 : 1);
    m_find_result(result ? 0 : 1);
}

int32_t MhqControl::setParameter(const std::string& base64) {
    settle();
    QZ_LOG(kInfo) << "setParameter input = <" << base64.size() << " bytes>";
    if (base64.empty()) {
        QZ_LOG(kError) << "input param is null";
        return kParameterTextEmpty;
    }
    const std::string text = to_text(base64_decode(base64));
    if (text.empty()) {
        QZ_LOG(kError) << "setParameter parseJson fail: the text is no Base64";
        return kParametersRefused;
    }
    QZ_LOG(kInfo) << "setParameter decoded = " << masked_parameters(text);
    platform::ScopedPath sent_copy;
    auto param = parsed_parameters(m_param, text, sent_copy);
    if (!param) {
        QZ_LOG(kError) << "setParameter parseJson fail";
        return kParametersRefused;
    }
    m_param = std::move(*param);
    if (!sent_copy.path().empty())
        m_sent_copy = std::move(sent_copy);
    m_param.SigSettings = {m_param.DefaultSigSetting};
    return start_common(parameter_json(m_param), kParametersRefused);
}

int32_t MhqControl::start_sign() {
    settle();
    if (m_multi_sign) {
        QZ_LOG(kInfo) << "use multi sig";
        m_multi_sign = false;
    } else {
        QZ_LOG(kInfo) << "use single sig";
        m_param.SigSettings = {m_param.DefaultSigSetting};
    }
    const std::string parameters = parameter_json(m_param);
    if (check_doc_id(m_param) != 0) {
        QZ_LOG(kError) << "check json param failed";
        return kLaunchDocIdEmpty;
    }
    return start_common(parameters, kLaunchDocIdEmpty);
}

int32_t MhqControl::start_common(const std::string& parameters, int32_t doc_id_refused) {
    end_request();
    QZ_LOG(kInfo) << "parameters = " << masked_parameters(parameters);
    const platform::Path pdf = platform::native_path(m_param.InPDF.PDF);
    if (!pdf.empty() && !is_openable_pdf(pdf)) {
        QZ_LOG(kError) << "input pdf is no PDF file of this computer: " << pdf;
        return kNoInputPdf;
    }
    // Without a place of its own for the signed file, the reader writes it over the document: the document's folder
    // must then be one that only this user may change, as a folder that the page names must be.
    const bool signs_in_place = m_param.OutFilePath.Path.empty() || m_param.OutFilePath.BaseName.empty();
    if (!pdf.empty() && asks_client_sign() && signs_in_place && !platform::is_users_own_folder(pdf.parent_path())) {
        QZ_LOG(kError) << "the signed file would be written where another user may change it: " << pdf.parent_path();
        return kNoInputPdf;
    }
    // An older result of this document would pass for the new one; another document's is another request's.
    if (find_result_of(result_file(), m_param.DocID, m_owner))
        result_claim::take(result_file(), m_owner);
    const bool server = !asks_client_sign();
    // The reader tells whose a result is by its DocID alone, so two instances may not wait for one DocID at once.
    const bool hands_request = !server && !pdf.empty();
    if (pdf.empty() && !m_reader.reader_running())
        result_claim::earlier_requests_end(result_file());
    if (!(server && !pdf.empty()) && !result_claim::wait_for(result_file(), m_owner, m_param.DocID, hands_request)) {
        QZ_LOG(kError) << "another page waits for the result of this DocID";
        return doc_id_refused;
    }
    const platform::Path folder = exchange_folder(m_config.CachePath);
    const platform::Path parameter_file = folder.empty() ? folder : folder / kParameterFile;
    QZ_LOG(kInfo) << "parameter file = " << parameter_file << ", result file = " << result_file();
    platform::remove_file(parameter_file);
    if (pdf.empty())
        if (const int32_t saved = save_json_param(base64_encode(parameters), parameter_file); saved != kOk) {
            result_claim::stop_waiting(m_owner);
            return saved;
        }

    if (!control_finds()) {
        QZ_LOG(kInfo) << "for find by other";
    } else if (server && !pdf.empty()) {
        QZ_LOG(kInfo) << "do not need create thread to find result";
    } else {
        QZ_LOG(kInfo) << "for find by self";
        const int32_t configured = configured_timeout_seconds();
        QZ_LOG(kInfo) << "start_sign appconfig timeout= " << configured;
        WatchOrder order{result_file(), m_param.DocID, m_timeout_ms, server, m_owner};
        if (order.timeout_ms <= 0 && configured > 0) {
            order.timeout_ms = std::min(configured, std::numeric_limits<int32_t>::max() / kMillisecondsPerSecond) *
                               kMillisecondsPerSecond;
            QZ_LOG(kInfo) << "use appconfig timeout= " << order.timeout_ms;
        }
        m_timeout_ms = 0;
        m_watch = std::make_unique<ResultWatch>(
            std::move(order),
            ReaderProbe{[this] { return m_reader.reader_running(); }, [this] { m_reader.end_serving_reader(); }},
            [this](std::optional<std::string> result) { take_outcome(std::move(result)); });
    }

    if (!server) {
        // Without a document no reader is started; a result may come from one that is running already.
        if (pdf.empty())
            return kOk;
        const int32_t launched = m_reader.start(pdf, base64_encode(parameters), folder);
        if (launched != kOk)
            result_claim::stop_waiting(m_owner);
        else
            result_claim::earlier_requests_end(result_file());
        return launched;
    }
    QZ_LOG(kInfo) << "send to server direct sign";
    if (pdf.empty())
        return kOk;
    QZ_LOG(kInfo) << "use input pdf to server sign";
    if (m_param.Server.ServerSig.IsSig == "false") {
        QZ_LOG(kError) << "don't need ocx do anything";
        return kNothingToDo;
    }
    const std::string answer = base64_encode(sign_on_server(pdf, m_param));
    m_direct_server = true;
    {
        const std::lock_guard lock(m_result_mutex);
        m_result = answer;
    }
    QZ_LOG(kInfo) << "OnFireFindResult output= 0";
    m_find_result(0);
    return kOk;
}

void MhqControl::stop_sign() {
    settle();
    m_watch.reset();
    QZ_LOG(kInfo) << "stop_sign kill inkdesk begin...";
    m_reader.end_serving_reader();
    result_claim::stop_waiting(m_owner);
    QZ_LOG(kInfo) << "stop_sign kill inkdesk end";
    reset_parameters();
}
