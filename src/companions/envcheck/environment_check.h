#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// The codes of QuillorCheck: 0 when the machine is ready to sign, else the first check that failed.
namespace envcheck_code {
inline constexpr int32_t kReady = 0;
inline constexpr int32_t kCertLibraryMissing = 1;
inline constexpr int32_t kCertLibraryIncomplete = 2;
inline constexpr int32_t kServerCertificateMissing = 3;
inline constexpr int32_t kCertInitializeFailed = 4;
inline constexpr int32_t kEncipherFailed = 5;
inline constexpr int32_t kCertFinalizeFailed = 6;
inline constexpr int32_t kClientLibraryMissing = 7;
inline constexpr int32_t kClientInitMissing = 8;
inline constexpr int32_t kClientCheckMissing = 9;
inline constexpr int32_t kClientInitFailed = 10;
inline constexpr int32_t kNoNetwork = 11;
inline constexpr int32_t kHostUnreachable = 12;
inline constexpr int32_t kHostUpServiceDown = 13;
inline constexpr int32_t kPortUpServiceWrong = 14;
inline constexpr int32_t kCheckRefused414 = 15;
inline constexpr int32_t kCheckRefusedAuthorisation = 16;
inline constexpr int32_t kCheckFailed = 17;
}  // namespace envcheck_code

/// Where the verification server is, from a ServerHost value such as "tcp://10.0.0.5:8000 options".
struct ServerAddress {
    std::string host;
    std::string port;
};
ServerAddress server_address_of(std::string_view server_host);

/// Opens and closes a camera: 0, or the capture's own code.
using CameraCheck = std::function<int32_t()>;

/// The camera check of the suite: MHQMediaHost opens a camera that delivers a picture, and closes it again. Its
/// failures are logged here, with the capture's code.
int32_t media_host_camera_check();

/// Runs the checks in their order: camera, certificate library and server certificate, verification server.
/// Nothing survives between runs.
int32_t run_environment_check(const CameraCheck& camera);
