#pragma once

#include <optional>

#include "MHQAdaptor.h"
#include "evidence/cert_oid.h"

/// Gathering what an event certificate says about a signing.
namespace ql {

/// A PDF has 65,535 bytes for a signature. The rest is for the certificate around the evidence and a time stamp.
constexpr size_t kMaxEvidenceSize = 48 * 1024;

using MediaDigests = std::vector<CertOID::MediaDigest>;

/// The items of a {"Media":[...]} text in GBK. Nothing when the text or one of them is malformed.
std::optional<MediaDigests> media_digests(std::string_view json);

/// Replaces the handwriting, the fingerprint and the media of the evidence by those of the capture.
void record_capture(CertOID& evidence, const MHQAdaptor::Capture& capture);

/// The evidence JSON. A fingerprint that makes it too large is cut to its digest; what is still too large then throws
/// a Failure.
std::string evidence_json(CertOID evidence);

}  // namespace ql
