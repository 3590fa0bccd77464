#pragma once

#include <string>

#include "crypto/certificate.h"
#include "result.h"

/// What the library says about certificates. Texts are UTF-8.
namespace zrq {

Result<std::string> certificate_info(const X509* certificate, int32_t item);
Result<std::string> certificate_entity(const X509* certificate);
Code validate_certificate(X509* certificate);

}  // namespace zrq
