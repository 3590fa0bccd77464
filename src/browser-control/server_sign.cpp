#include "server_sign.h"

#include "common/json.h"
#include "common/log.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "submission/safe_transfer.h"

namespace {

const char* reason_for(uint32_t code) {
    switch (code) {
        case 0: return "submit pdf successfully";
        case SafeTransfer::kEmptyPath: return "pdf path is null";
        case SafeTransfer::kShortPath: return "pdf name is fail";
        case SafeTransfer::kClientNotStarted: return "vemo svs init fail";
        case SafeTransfer::kNotAccepted: return "vemo svs submit pdf fail";
        case SafeTransfer::kNothingToSend: return "vemo svs submit data is null";
        default: return "pdf fail unknown";
    }
}

}  // namespace

std::string make_result_json(const std::string& doc_id, int32_t code, const std::string& reason) {
    Json::Value answer;
    answer["DocID"] = doc_id;
    answer["Reason"] = reason;
    answer["Result"] = std::to_string(code);
    return json::write_compact(answer);
}

std::string sign_on_server(const platform::Path& pdf, const JsonParam& param) {
    const uint32_t code = SafeTransfer::submit_pdf(pdf, param.DocID, param, platform::program_folder());
    std::string answer = make_result_json(param.DocID, static_cast<int32_t>(code), reason_for(code));
    QZ_LOG(kInfo) << "server sign return result= " << platform::from_gbk(answer);
    return answer;
}
