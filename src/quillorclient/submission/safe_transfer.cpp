/*
 * Submits a signed PDF in three stages: the path is checked, build_message() packs the file into
 * an enciphered JSON message, and send_to_svs() opens a client context and sends it. The document
 * sits in an inner JSON text, which encrypt_by_cert() enciphers as a whole; the outer one carries
 * the result with the enciphered password and the certificate's serial number. A failure while
 * building travels on as an empty message, which send_to_svs() reports as kNothingToSend before it
 * opens a context.
 */
#include "submission/safe_transfer.h"

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"
#include "common/settings_file.h"
#include "envelope.h"
#include "svs_context.h"

namespace {

constexpr size_t kShortestPath = 6;
constexpr int kMaxSends = 3;

// These statuses come from the server itself and pass through the client unchanged. A time-out or
// a lost connection is not among them: the server may have carried out such a request already, and
// sending again could submit the PDF twice.
bool is_worth_another_try(int32_t status) {
    return status >= 301000401 && status <= 301000403;
}

uint32_t check_pdf_name(const platform::Path& pdf) {
    if (pdf.empty()) {
        QZ_LOG(kError) << "PDF name is null";
        return SafeTransfer::kEmptyPath;
    }
    // Counts the whole path, not the file name: "/a.pdf" has six characters and passes, "a.pdf"
    // has five and does not.
    if (pdf.native().size() < kShortestPath) {
        QZ_LOG(kError) << "wrong pdf name to submit, name = " << pdf;
        return SafeTransfer::kShortPath;
    }
    return 0;
}

std::string build_cachet_json(ByteView document, const std::string& doc_id, const ServerOptions& server) {
    Json::Value cachet;
    cachet["WONo"] = doc_id;
    cachet["IsSync"] = server.IsSync;
    cachet["IsUnit"] = server.ServerSig.IsSig;
    cachet["EncAlg"] = "RSA";
    cachet["DataArray"][0]["Cid"] = "12";
    cachet["DataArray"][0]["Data"] = base64_encode(document);
    cachet["CachetArray"][0]["Tid"] = server.ServerSig.SigTid;
    cachet["ExtInfo"]["EMail"] = server.EMail;
    return json::write_compact(cachet);
}

/// Empty on failure.
std::string build_message(const platform::Path& pdf, const std::string& doc_id, const JsonParam& param,
                          const platform::Path& program_folder) {
    // A file that cannot be read and an empty one are treated alike: neither leaves anything to
    // submit.
    const Bytes document = platform::read_file(pdf).value_or(Bytes());
    if (document.empty()) {
        QZ_LOG(kError) << "cannot read the pdf to submit, name = " << pdf;
        return {};
    }
    // A missing certificate file becomes empty bytes here and is refused by encrypt_by_cert(), so
    // it needs no check of its own.
    const Bytes certificate = platform::read_file(settings_file("serverCert.der", program_folder)).value_or(Bytes());
    Envelope envelope;
    if (const uint32_t code =
            encrypt_by_cert(build_cachet_json(document, doc_id, param.Server), certificate, envelope)) {
        QZ_LOG(kError) << "encrypt_by_cert fail= " << code;
        return {};
    }
    QZ_LOG(kInfo) << "encrypt_by_cert ok";

    Json::Value message;
    message["Version"] = "2";
    message["EncKey"] = base64_encode(envelope.password);
    message["EncCertSN"] = envelope.certificate_serial;
    message["TermSrc"] = "PC";
    // The document is in base64 twice, once inside the enciphered JSON and once here, and each
    // time grows by a third: a PDF of 3 MB makes a message of about 5.3 MB.
    message["EncData"] = base64_encode(envelope.data);
    return json::write_compact(message);
}

uint32_t try3_times_send_pdf(const svs::Context& context, const std::string& message) {
    // The attempts follow one another without a pause, each over a new connection. After the third
    // the result is kNotAccepted, as for a status that is not worth repeating.
    for (int attempt = 1; attempt <= kMaxSends; ++attempt) {
        // A message too long for int32_t is passed with length 0, which the client refuses with
        // kBadParameter before connecting; that ends the loop.
        const int32_t status =
            VEMO_SVS_SendPdf(context.get(), message.data(), checked_cast<int32_t>(message.size()).value_or(0));
        if (status == svs::kOk)
            return 0;
        if (!is_worth_another_try(status)) {
            QZ_LOG(kError) << "VEMO_SVS_SendPdf return failed, rv = " << status;
            break;
        }
        QZ_LOG(kInfo) << "try submit pdf for " << attempt << " times";
    }
    return SafeTransfer::kNotAccepted;
}

uint32_t send_to_svs(const std::string& message, const platform::Path& program_folder) {
    if (message.empty()) {
        QZ_LOG(kError) << "the data to be submit is empty";
        return SafeTransfer::kNothingToSend;
    }
    const platform::Path configuration = settings_file("QuillorClient.ini", program_folder);
    QZ_LOG(kInfo) << "SVSClient配置文件：" << configuration;
    const platform::Path log_folder = get_log_folder({});
    // An empty folder has to stay an empty path, which leaves the LogFile setting in force. Joined
    // with the name, it would put the log into the current directory.
    const platform::Path log = log_folder.empty() ? log_folder : log_folder / "QuillorClient.log";
    QZ_LOG(kDebug) << "SVS log path = " << log;

    // Released on every way out of this function, also when the start has failed.
    const svs::Context context(configuration.c_str(), log.c_str());
    if (context.init_result() != svs::kOk) {
        QZ_LOG(kError) << "VEMO_SVS_Init_DefaultByLogPath failed, rv = " << context.init_result();
        return SafeTransfer::kClientNotStarted;
    }
    if (const uint32_t code = try3_times_send_pdf(context, message)) {
        QZ_LOG(kError) << "提交失败,try3_times_send_pdf failed, rv = " << num_to_str(code, 8, 16);
        QZ_LOG(kError) << message;
        return code;
    }
    QZ_LOG(kOk) << "submit pdf successful";
    return 0;
}

}  // namespace

uint32_t SafeTransfer::submit_pdf(const platform::Path& pdf, const std::string& doc_id, const JsonParam& param,
                                  const platform::Path& program_folder) {
    QZ_LOG(kInfo) << "input docid = " << doc_id;
    QZ_LOG(kInfo) << "input pdf file path = " << pdf;
    // Comes first, so that a bad path is reported with its own code and not as kNothingToSend.
    if (const uint32_t code = check_pdf_name(pdf))
        return code;
    return send_to_svs(build_message(pdf, doc_id, param, program_folder), program_folder);
}
