#include "request_ledger.h"

#include <algorithm>

#include "common/base64.h"
#include "common/log.h"

using platform::Path;

namespace {

/// Empty when the request names none.
Path output_place(const JsonParam& param) {
    const OutputPlace& place = param.OutFilePath;
    return place.Path.empty() || place.BaseName.empty() ? Path() : Path(place.Path) / (place.BaseName + ".pdf");
}

bool same_file(const Path& a, const Path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

bool is_success(const SigResult& item) {
    return item.Result == result_code::kSigned;
}

void withdraw_success(SigResult& item) {
    if (is_success(item) || item.Result == result_code::kSubmitFailed)
        item.Result = result_code::kOtherFailure;
}

}  // namespace

std::shared_ptr<SignRequest> RequestLedger::begin_page_request(JsonParam param, const Path& input) {
    m_page = {.request = std::make_shared<SignRequest>(m_config), .input = input};
    m_page.request->param = std::move(param);
    return m_page.request;
}

const SignRequest* RequestLedger::page_request() const {
    return m_page.request.get();
}

std::optional<Path> RequestLedger::store_signed_file(const std::shared_ptr<SignRequest>& request,
                                                     const Path& signed_file, const Path& document) {
    Record& record = request == m_page.request ? m_page : m_by_hand;
    record.request = request;
    const Path output = output_place(request->param);
    const Path target = output.empty() ? document : output;
    record.stored = platform::copy_file(signed_file, target);
    if (!record.stored) {
        QZ_LOG(kError) << "copy signed file to " << target << " failed, it is kept as " << signed_file;
        record.signed_file = signed_file;
        if (!request->result.SigResult.empty())
            withdraw_success(request->result.SigResult.back());
        return std::nullopt;
    }
    if (!same_file(signed_file, target))
        platform::remove_file(signed_file);
    record.signed_file = target;
    return target;
}

void RequestLedger::finish(const std::shared_ptr<SignRequest>& fallback) {
    Record record = m_page.request ? m_page : m_by_hand;
    if (!record.request)
        record.request = fallback ? fallback : std::make_shared<SignRequest>(m_config);
    if (write_sign_result(record) && record.request->param.IsDelete == "1")
        delete_input(record);
}

bool RequestLedger::write_sign_result(const Record& record) const {
    const JsonParam& param = record.request->param;
    SignResult& result = record.request->result;
    result.DocID = param.DocID;
    if (!result.SigResult.empty() && !record.signed_file.empty()) {
        if (param.OutPDF != 0 && param.IsDelete != "1") {
            result.SignPDF = base64_encode(record.signed_file.native());
        } else if (const auto content = platform::read_file(record.signed_file)) {
            result.SignPDF = base64_encode(*content);
        } else {
            QZ_LOG(kError) << "read signed file failed: " << record.signed_file;
            std::for_each(result.SigResult.begin(), result.SigResult.end(), withdraw_success);
        }
    }
    return write_result_file(result, m_config.CachePath);
}

void RequestLedger::delete_input(const Record& record) {
    const std::vector<SigResult>& items = record.request->result.SigResult;
    if (!record.stored || std::none_of(items.begin(), items.end(), is_success) ||
        same_file(record.input, output_place(record.request->param)))
        return;
    if (platform::remove_file(record.input))
        QZ_LOG(kInfo) << "delete orginal PDF success ";
    else
        QZ_LOG(kError) << "delete original PDF failed! orginal PDF is: " << record.input;
}
