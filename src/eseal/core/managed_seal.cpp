// What the engine asks of the seal-management service.

#include "StampSoap.h"
#include "common/base64.h"
#include "eseal/debug_log.h"
#include "eseal/seal_options.h"
#include "eseal/sign_util.h"
#include "eseal/soap_library.h"
#include "local_time.h"
#include "platform/text.h"

namespace eseal {
namespace {

using platform::to_utf16;

// The two states that can let a seal pass. Neither has a row in kRefusals, because
// CallCheckEsealValidity returns them before it looks for a refusal text.
constexpr int kValid = 2;
constexpr int kCertificateRenewed = 7;

// `time_label` is null for a state that has no time to show, as for a seal that the service does
// not know.
struct Refusal {
    int state;
    const char* text;
    const char* time_label;
};

constexpr Refusal kRefusals[] = {
    {0, "未找到该印章的信息!", nullptr},
    {1, "该印章已被停用!", "印章停用时间为："},
    {3, "印章已被挂失!", "印章挂失时间为："},
    {4, "该印章对应的用户已被冻结!", "用户冻结时间为："},
    {5, "该印章使用的证书已不在有效期内!", "证书过期时间为："},
    {6, "该印章使用的证书已被吊销!", "证书吊销时间为："},
};

// State 3 with a time gives the heading and the text, then a second line with label and time. With
// an empty time the second line is left out. A state without a row, such as 9, is shown by its
// number.
std::string refusal_text(int state, const std::string& state_time) {
    const std::string heading = "在线验证印章状态结果：";
    for (const Refusal& refusal : kRefusals) {
        if (refusal.state != state)
            continue;
        const bool with_time = refusal.time_label && !state_time.empty();
        return heading + refusal.text + (with_time ? "\r\n" + (refusal.time_label + state_time) : "");
    }
    return heading + "服务器返回未知错误!，错误代码:" + std::to_string(state);
}

}  // namespace

// The address set on the engine wins, then the user's, then the one in the seal file. The user's
// counts only when one is stored and `bUseWSURLDefault` is 0; its initial 1 therefore selects the
// seal file's address.
std::string CSignUtil::service_address(const SealIdentity& seal) {
    SealOptions options;
    const bool user_has_address = CallReadOptions(m_ui, options) != 0 && options.bUseWSURLDefault == 0;
    if (!m_service_url.empty())
        return m_service_url;
    return user_has_address ? options.sWSURL : seal.service_url;
}

bool CSignUtil::confirm_online(const SealIdentity& seal) {
    SEAL_LOG("印章签章权限为在线签章！正在与签章管理系统通信...");
    // Only the text is to change, so the present position is handed back. The 0 is a filler for a
    // closed window, where SetProgress does nothing.
    SetProgress(m_progress ? m_progress->position : 0, "正在与签章管理系统通信...");
    const std::string url = service_address(seal);
    SEAL_LOG("使用签章服务器地址：" + url + "进行印章状态查询...");
    SEAL_LOG("查寻的印章ID：" + seal.id);

    std::string time;
    const int state = CallCheckEsealValidity(seal.id, time, short_container(), stamp_soap::kBeforeSealing, url);
    // A time that cannot be parsed is kept as 0, which also stands for no online check. It does
    // not make a valid seal fail.
    if (state == kValid)
        m_server_time = parse_service_time(time).value_or(0);
    // A renewed certificate is enough only when the service has accepted the new one, so
    // renew_certificate runs for that state alone.
    return state == kValid || (state == kCertificateRenewed && renew_certificate(seal, url));
}

bool CSignUtil::renew_certificate(const SealIdentity& seal, const std::string& url) {
    SEAL_LOG("客户端证书已更新，正在更新服务器端的印章证书...");
    SetProgress(m_progress ? m_progress->position : 0, "正在更新服务器端的印章证书...");
    const std::string field = short_container();
    // The key signs the GBK bytes of the same field that is sent along below. Both uses have to
    // keep the same text.
    const auto proof = sign_with_key(platform::to_gbk(field));
    if (!proof)
        return false;

    SEAL_LOG("客户端证书已更新，调用接口更新服务器端的印章证书...");
    // Read from the container chosen at login, the same one whose key has just signed.
    const auto certificate = library().export_certificate(m_container);
    if (!certificate) {
        m_ui.ShowWarningBox("获取用户证书失败！");
        return false;
    }
    // Only a positive result counts as renewed: 0 means not done and -1 that the library is
    // missing.
    const bool renewed =
        CallUpdateESealCert(seal.id, field, base64_encode(*certificate), base64_encode(*proof), url) > 0;
    if (!renewed)
        SEAL_LOG("在线更新签章服务器端印章对应的证书失败！");
    return renewed;
}

// The recheck contacts the service again for a managed seal. When it fails, or the seal is not
// managed, no log is written. The result of writing is dropped, since nothing here may undo the
// seal.
void CSignUtil::ReportSealing(const std::string& description) {
    if (const auto seal = RecheckESealFile(); seal && seal->managed())
        CallWriteSignLog(seal->id, GetSignTimeISO(), description, service_address(*seal));
}

int CSignUtil::CallCheckEsealValidity(const std::string& seal_id, std::string& service_time,
                                      const std::string& container_field, int mode, const std::string& url) {
    const SoapLibrary soap(m_ui, SoapLibrary::kErrorBox);
    auto* check = soap.function<decltype(CheckEsealValidity)>("CheckEsealValidity");
    if (!check)
        return -1;
    std::u16string time;
    std::u16string state_time;
    // The converted texts are temporaries that live until the call returns, so their pointers are
    // good for the length of the call only.
    const int state = check(to_utf16(seal_id).c_str(), &time, &state_time, to_utf16(container_field).c_str(), mode,
                            to_utf16(url).c_str());
    if (state == stamp_soap::kFailed)
        return -1;
    // Set before the state is judged, so a caller gets the service's time for a refused seal too.
    // The earlier returns leave it untouched.
    service_time = platform::from_utf16(time);
    if (state == kValid || state == kCertificateRenewed)
        return state;

    const std::string refusal = refusal_text(state, platform::from_utf16(state_time));
    SEAL_LOG(refusal);
    m_ui.ShowErrorBox(refusal);
    return -1;
}

int CSignUtil::CallWriteSignLog(const std::string& seal_id, const std::string& time, const std::string& description,
                                const std::string& url) {
    const SoapLibrary soap(m_ui);
    auto* write = soap.function<decltype(writeSignLog)>("writeSignLog");
    if (!write)
        return -1;
    return write(to_utf16(seal_id).c_str(), to_utf16(time).c_str(), to_utf16(description).c_str(),
                 to_utf16(url).c_str());
}

int CSignUtil::CallUpdateESealCert(const std::string& seal_id, const std::string& container_field,
                                   const std::string& certificate, const std::string& signature,
                                   const std::string& url) {
    const SoapLibrary soap(m_ui);
    auto* update = soap.function<decltype(UpdateESealCert)>("UpdateESealCert");
    // A library that is loaded but lacks the function counts as "not done"; -1 is kept for a
    // library that could not be loaded.
    if (!update)
        return soap.loaded() ? 0 : -1;
    const int result = update(to_utf16(seal_id).c_str(), to_utf16(container_field).c_str(),
                              to_utf16(certificate).c_str(), to_utf16(signature).c_str(), to_utf16(url).c_str());
    return result == stamp_soap::kFailed ? 0 : result;
}

int CSignUtil::CallCheckCertValidity(const std::string& container_field, const std::string& url) {
    const SoapLibrary soap(m_ui);
    auto* check = soap.function<decltype(CheckCertValidity)>("CheckCertValidity");
    // The service's answer goes back as it is, and -1 also covers a library without this function.
    return check ? check(to_utf16(container_field).c_str(), to_utf16(url).c_str()) : -1;
}

}  // namespace eseal
