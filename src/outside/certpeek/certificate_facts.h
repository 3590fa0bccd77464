#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

struct CertificateFact {
    const char* label;
    std::string value;
};

struct CertificateFacts {
    std::string holder;
    std::string issuer;
    std::vector<CertificateFact> details;
};

/// Nothing when the bytes are not a DER certificate.
std::optional<CertificateFacts> read_certificate_facts(ByteView der);
