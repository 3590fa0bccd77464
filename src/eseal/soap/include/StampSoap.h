#pragma once

#include <cstdint>
#include <string>

/// libStampSoap.so: the client of the seal-management service. It is loaded by name. Each function makes one SOAP call
/// to `url`, keeps nothing, and shows a box of its own when it fails. A null text is sent as nil.
namespace stamp_soap {

constexpr char kLibraryName[] = "StampSoap";
constexpr int32_t kFailed = -1;

/// The `mode` of the check before sealing; any other asks about a seal that has been made.
constexpr int32_t kBeforeSealing = 1;

}  // namespace stamp_soap

#pragma GCC visibility push(default)
extern "C" {

/// 1 when the service answers.
int32_t TestHello(const char16_t* url);

/// The seal's state. On success also the service's present time and the time since which the state holds.
int32_t CheckEsealValidity(const char16_t* eseal_id, std::u16string* time, std::u16string* stateTime,
                           const char16_t* cert_container_name, int32_t mode, const char16_t* url);

/// The service's answer as a number.
int32_t CheckCertValidity(const char16_t* cert_container_name, const char16_t* url);
int32_t writeSignLog(const char16_t* eseal_id, const char16_t* operate_time, const char16_t* operate_describe,
                     const char16_t* url);

/// 1 when the service has taken the renewed certificate, and 0, not kFailed, otherwise.
int32_t UpdateESealCert(const char16_t* eseal_id, const char16_t* cert_container_name, const char16_t* cert_cert,
                        const char16_t* cert_sign, const char16_t* url);
}
#pragma GCC visibility pop
