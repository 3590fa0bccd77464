#pragma once

#include <cstdint>

/// The signing workflow's own codes. Those of the engine and of the PDF signature library pass through unchanged.
namespace sign_code {

constexpr uint32_t kMissingInput = 0x02010001;
constexpr uint32_t kNoTempFolder = 0x02010002;
constexpr uint32_t kNoWorkFile = 0x02010003;
constexpr uint32_t kPrefetchFailed = 0x02010004;
constexpr uint32_t kCertificateNotYetValid = 0x02010005;
constexpr uint32_t kCertificateExpired = 0x02010006;
constexpr uint32_t kCertificateRequestFailed = 0x02010007;
constexpr uint32_t kNoEngine = 0x02010008;
constexpr uint32_t kNoDocument = 0x02010009;

}  // namespace sign_code
