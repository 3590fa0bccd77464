/*
 * Wraps each service operation in a C function that takes UTF-16 text and returns a number. Every
 * export goes through one frame, which loads the settings, builds a client, runs the export's
 * lambda and turns an empty result or an exception into a warning box and a failure code. The
 * lambdas convert the arguments and read the answer, and nothing is kept from one call to the
 * next.
 */
#include "StampSoap.h"
#include "common/ini_parser.h"
#include "eseal/debug_log.h"
#include "eseal/dialog_parts.h"
#include "platform/text.h"
#include "service_client.h"

namespace {

using KptrWebServiceService::Text;
using Service = KptrWebServiceService::CKptrWebServiceServiceT;
using Result = std::optional<int32_t>;

constexpr std::string_view kLogName = "stampSoap.log";

// Keeps null apart from empty text: null becomes an absent value, while "" stays a present, empty
// one.
Text narrow(const char16_t* text) {
    return text ? Text(platform::from_utf16(text)) : std::nullopt;
}

// An absent reply stays absent instead of becoming 0, since callers must tell "no answer" from an
// answer of 0.
Result number_in(const Text& reply) {
    return reply ? Result(str_to_int(*reply, 0)) : std::nullopt;
}

void warn(std::string text) {
    eseal::show_box({eseal::BoxIcon::kWarning, std::move(text), stamp_soap::kLibraryName});
}

/// The frame of every export: a client of its own, one call, and a box when that gives nothing.
template <typename Call>
int32_t with_service(const char16_t* url, int32_t failure, Call call) {
    // Loading the settings and building the client are inside the try as well, so a std::exception
    // from either ends in a box and does not leave the C interface. A null URL becomes "", which
    // does not parse and so selects the default endpoint.
    try {
        // Tests whether there is a result, not its value: an answer of 0 is returned without a
        // box.
        if (const Result result = call(Service(narrow(url).value_or(""), eseal::Settings::load())))
            return *result;
        warn("连接签章服务器失败，请检查网络连接状态！");
    } catch (const std::exception& error) {
        warn(error.what());
    }
    return failure;
}

}  // namespace

int32_t TestHello(const char16_t* url) {
    // Any text counts as an answer, even an empty one; only an absent value is a failure.
    return with_service(url, stamp_soap::kFailed,
                        [](const Service& service) { return service.HelloWorld("helllo") ? Result(1) : std::nullopt; });
}

int32_t CheckEsealValidity(const char16_t* eseal_id, std::u16string* time, std::u16string* stateTime,
                           const char16_t* cert_container_name, int32_t mode, const char16_t* url) {
    return with_service(url, stamp_soap::kFailed, [&](const Service& service) -> Result {
        const bool before = mode == stamp_soap::kBeforeSealing;
        eseal::WriteDebugLog(__FILE__, __LINE__, "调用CheckEsealValidity()印章状态服务....", kLogName);
        eseal::WriteDebugLog(__FILE__, __LINE__, before ? "签章前验证印章状态" : "签章后查看印章状态", kLogName);

        const auto reply = service.EsealValidity(narrow(eseal_id), narrow(cert_container_name), before ? "1" : "2");
        if (!reply)
            return std::nullopt;
        // The outputs are written only once a reply is there, so after a failure they keep what
        // the caller had in them. Either pointer may be null.
        if (time)
            *time = platform::to_utf16(reply->time);
        if (stateTime)
            *stateTime = platform::to_utf16(reply->stateTime);
        return number_in(reply->state);
    });
}

int32_t CheckCertValidity(const char16_t* cert_container_name, const char16_t* url) {
    return with_service(url, stamp_soap::kFailed, [&](const Service& service) {
        return number_in(service.CertValidity(narrow(cert_container_name)));
    });
}

int32_t writeSignLog(const char16_t* eseal_id, const char16_t* operate_time, const char16_t* operate_describe,
                     const char16_t* url) {
    return with_service(url, stamp_soap::kFailed, [&](const Service& service) {
        return number_in(service.EsealLog(narrow(eseal_id), narrow(operate_time), narrow(operate_describe)));
    });
}

int32_t UpdateESealCert(const char16_t* eseal_id, const char16_t* cert_container_name, const char16_t* cert_cert,
                        const char16_t* cert_sign, const char16_t* url) {
    return with_service(url, 0, [&](const Service& service) {
        const Result answer = number_in(
            service.CertUpdate(narrow(eseal_id), narrow(cert_container_name), narrow(cert_cert), narrow(cert_sign)));
        // An answer of 0 gets this box and is returned as a present 0, so the frame adds no second
        // one. With no answer the comparison is false, and the empty result brings up the frame's
        // own box.
        if (answer == 0)
            warn("更新签章管理服务器上的印章用户证书失败!");
        // Any number other than 0 becomes 1, so 5 and -1 both report success.
        return answer.value_or(0) != 0 ? Result(1) : answer;
    });
}
