#include "common/json.h"
#include "crypto/digest.h"
#include "crypto/signature.h"
#include "crypto/sm2.h"
#include "platform/text.h"
#include "service.h"

namespace sim {
namespace {

constexpr char kEvidenceExtension[] = "2.25.48192917633220921689743038710559474884";
constexpr char kNamelessSigner[] = "手写签名人";
constexpr size_t kMaxEvidenceSize = 48 * 1024;
constexpr size_t kMaxNameLength = 64;

Bytes hex_member(const Json::Value& object, std::string_view key) {
    return from_hex(json::text_member(object, key)).value_or(Bytes());
}

/// The key of a PKCS#10 request, whose signature proves that the sender holds it.
crypto::Key key_of_request(ByteView der) {
    const auto request = crypto::from_der<X509_REQ_free>(der, d2i_X509_REQ);
    crypto::Key key(request ? X509_REQ_get_pubkey(request.get()) : nullptr);
    refuse_unless(key != nullptr, kMalformedRequest);
    if (crypto::is_sm2(key.get())) {
        ASN1_OCTET_STRING* identity = ASN1_OCTET_STRING_new();
        ASN1_STRING_set(identity, crypto::sm2::kDefaultId.data(), crypto::sm2::kDefaultId.size());
        X509_REQ_set0_distinguishing_id(request.get(), identity);
    }
    refuse_unless(X509_REQ_verify(request.get(), key.get()) == 1, kProofNotValid);
    return key;
}

/// The key of a pad's request. The pad's own key, registered in `pads`, vouches for it and for the evidence.
crypto::Key key_of_pad_request(ByteView text, ByteView evidence, const platform::Path& pads) {
    const Json::Value request = json::read_utf8(as_text(text)).value_or(Json::Value());
    const Bytes point = hex_member(request, "PublicKey");
    crypto::Key key = crypto::sm2::public_key(point);
    refuse_unless(key != nullptr, kMalformedRequest);

    const auto registered =
        platform::read_file(pads / (platform::percent_encode(json::text_member(request, "DeviceID")) + ".pub"));
    refuse_unless(registered.has_value(), kUnknownPad);
    const crypto::Key device_key =
        crypto::sm2::public_key(from_hex(platform::trimmed(as_text(*registered))).value_or(Bytes()));
    const Bytes vouched =
        crypto::digest(crypto::Hash::kSm3, concat({crypto::digest(crypto::Hash::kSm3, evidence), point}));
    refuse_unless(crypto::sm2::verify_digest(device_key.get(), vouched, hex_member(request, "Proof")), kProofNotValid);
    return key;
}

/// The signer's name, cut to what a certificate holds.
std::string common_name(const Json::Value& evidence) {
    const std::u16string name = platform::to_utf16(json::text_member(evidence, "Signer"));
    return name.empty() ? kNamelessSigner : platform::from_utf16(name.substr(0, kMaxNameLength));
}

}  // namespace

Bytes Service::issue_event_certificate(ByteView request, ByteView evidence) const {
    const auto record = json::read_utf8(as_text(evidence));
    refuse_unless(record && evidence.size() <= kMaxEvidenceSize && platform::is_utf8(as_text(evidence)) &&
                      !json::text_member(json::member(*record, "DocHash"), "Value").empty(),
                  kMalformedRequest);
    const crypto::Key key = as_text(request).starts_with('{')
                                ? key_of_pad_request(request, evidence, m_authority.folder() / "pads")
                                : key_of_request(request);
    const CertificateOrder order{.name = common_name(*record),
                                 .key = key.get(),
                                 .valid_from = now(),
                                 .valid_until = now() + kTenYears,
                                 .extensions = {{kEvidenceExtension, to_text(evidence)}}};
    return crypto::certificate_der(m_authority.issue(order).get());
}

}  // namespace sim
