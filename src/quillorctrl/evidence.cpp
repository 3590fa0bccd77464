/*
 * Turns a capture into the evidence of an event certificate and writes that evidence as JSON
 * within a size limit. record_capture() fills in handwriting, fingerprint and media, with photos
 * reduced to digests by media_digests(); evidence_json() then serialises the result and drops the
 * fingerprint data if need be.
 */
#include "evidence.h"

#include "common/base64.h"
#include "common/json.h"
#include "common/json_param.h"
#include "common/log.h"
#include "crypto/digest.h"
#include "failure.h"

namespace ql {
namespace {

std::string sha1_text(ByteView bytes) {
    return to_hex(crypto::digest(crypto::Hash::kSha1, bytes));
}

/// An item that names a file, or has no content, is taken at its word.
std::string hash_of(const MediaElement& item, const Json::Value& source) {
    const bool holds_content = item.IsName != 1 && !item.Content.empty();
    // The digest is over the decoded bytes, not the base64 text: the content "QUJD" is hashed as
    // the three bytes "ABC".
    return holds_content ? sha1_text(base64_decode(item.Content)) : json::text_member(source, "Hash");
}

}  // namespace

std::optional<MediaDigests> media_digests(std::string_view json) {
    const Json::Value root = json::read(json).value_or(Json::Value());
    const Json::Value& items = json::member(root, "Media");
    // Unreadable text has become a null value by now and ends here too. An empty array passes and
    // gives an empty list, which differs from nothing.
    if (!items.isArray())
        return std::nullopt;
    MediaDigests digests;
    for (const Json::Value& source : items) {
        MediaElement item;
        // A missing hash is accepted because hash_of() computes it when the item holds content.
        // One malformed item discards the whole list.
        if (!item.parse(source, /*hash_required=*/false))
            return std::nullopt;
        digests.push_back({item.Type, item.SubType, item.Position, hash_of(item, source)});
    }
    return digests;
}

void record_capture(CertOID& evidence, const MHQAdaptor::Capture& capture) {
    // The whole Script is replaced, so members not named here, such as the device's SerialNumber,
    // return to their defaults; the pad signer sets that one later.
    evidence.BioFeature.Script = {.Width = std::to_string(capture.pen_width),
                                  .Color = capture.pen_color,
                                  .Count = std::to_string(capture.point_count),
                                  .RefWidth = capture.image_width,
                                  .RefHeight = capture.image_height,
                                  .Data = capture.script_points_contents,
                                  .Device = {.DeviceName = capture.device.name,
                                             .SampleRate = std::to_string(capture.device.sample_rate),
                                             .PressMax = std::to_string(capture.device.max_pressure),
                                             .Width = capture.device.width,
                                             .Height = capture.device.height}};
    // Cleared first, so that a capture without a fingerprint does not keep that of an earlier one.
    evidence.BioFeature.FingerPrint = {};
    if (!capture.fingerprint.empty()) {
        evidence.BioFeature.FingerPrint = {capture.fingerprint_format, base64_encode(capture.fingerprint),
                                           sha1_text(capture.fingerprint)};
    }
    evidence.Media = media_digests(capture.photo_array).value_or(MediaDigests());
}

std::string evidence_json(CertOID evidence) {
    std::string json = write_cert_oid(evidence);
    // The parameter is a copy, so clearing the fingerprint leaves the caller's evidence whole. The
    // limit is 49,152 bytes: a 30,000-byte fingerprint takes 40,000 characters in base64, so with
    // 12,000 characters of other evidence it is dropped and about 12,000 remain.
    if (std::string& fingerprint = evidence.BioFeature.FingerPrint.Data;
        json.size() > kMaxEvidenceSize && !fingerprint.empty()) {
        QZ_LOG(kWarn) << "the fingerprint does not fit into the certificate; only its digest is kept";
        fingerprint.clear();
        json = write_cert_oid(evidence);
    }
    require(json.size() <= kMaxEvidenceSize, kEvidenceTooLarge, "the evidence does not fit into a certificate");
    return json;
}

}  // namespace ql
