// The operations of QLInterface that check certificates and signatures.

#include "crypto/signature.h"
#include "crypto/trust.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "state.h"
#include "time_stamp.h"

using namespace ql;

// Asks the library to validate the certificate. "Not yet valid" is forgiven only while `hand` is
// set in the state; other errors count in either case.
uint32_t QLInterface::verify_cert(const char* certificate, const int& length) {
    return m_state->run(__func__, [&] {
        ZRQUtil& library = m_state->library();
        // An event certificate starts by the server's clock, which may be ahead of ours.
        const bool valid = library.validate_certificate(input(certificate, length)) ||
                           (m_state->hand && library.last_error() == zrq::kNotYetValid);
        // Chosen in any case but used only when require() fails. last_error() still speaks of the
        // validation above, so no other library call should come between.
        const char* reason = library.last_error() == zrq::kNotTrusted ? "no trust anchor vouches for the certificate"
                                                                      : "the certificate is not valid";
        // The parentheses make the right side a std::string first; without them, two character
        // pointers would be added, which does not compile.
        require(valid, kCertificateNotValid, reason + (", rv = " + num_to_str(library.last_error(), 8, 16)));
    });
}

// Keeps what verify_sign_value() checks against: the digest itself for a bare PKCS#1 signature,
// the signed content for PKCS#7. This setter and set_content_sha1() each clear the other's value,
// so a check cannot pick up a leftover from an earlier document.
uint32_t QLInterface::set_hash_value(const char* data, const int& length) {
    return m_state->run(__func__, [&] {
        m_state->content_sha1.clear();
        m_state->data_to_verify = to_bytes(input(data, length));
        require(!m_state->data_to_verify.empty(), kNoDataToVerify, "no data");
    });
}

// The alternative for PKCS#7 when only the SHA-1 of the content is at hand; it has to be exactly
// 20 bytes.
uint32_t QLInterface::set_content_sha1(const char* digest, const int& length) {
    return m_state->run(__func__, [&] {
        m_state->data_to_verify.clear();
        m_state->content_sha1 = to_bytes(input(digest, length));
        require(m_state->content_sha1.size() == SHA_DIGEST_LENGTH, kNoDataToVerify, "no SHA-1");
    });
}

// Checks a signature in the form that `pkcs7` selects. PKCS#1 takes the signer from the current
// certificate and the digest from set_hash_value(). PKCS#7 brings its own certificates, which are
// stored in the state for the calls that follow, and perhaps a time stamp.
uint32_t QLInterface::verify_sign_value(const char* value, const int& length) {
    State& state = *m_state;
    const ByteView signature = input(value, length);

    const auto check_pkcs1 = [&] {
        // A certificate that cannot be parsed gives a null signer and so fails like a wrong
        // signature; the test has to stand before the key is taken from it. The key is borrowed
        // from `signer`, which lives until the check is done.
        const crypto::Certificate signer = crypto::certificate_from_der(state.current_certificate());
        require(signer && crypto::verify_digest(X509_get0_pubkey(signer.get()), state.data_to_verify, signature),
                kSignatureNotValid, "the signature does not fit the digest");
    };
    const auto check_pkcs7 = [&] {
        // Cleared before parsing, so that a malformed signature cannot leave the certificates of
        // an earlier one behind. The new ones are stored before the content is compared and remain
        // even if it does not fit.
        state.certificate.clear();
        state.carried_certificates.clear();
        const SignedData signed_data(signature);
        state.certificate = crypto::certificate_der(signed_data.certificate());
        state.carried_certificates = signed_data.certificates();
        // Has three outcomes: true, false, and no value when the question cannot be decided from
        // what was given. The last is reported as kNoDataToVerify, so the caller can supply the
        // content and try again.
        std::optional<bool> fits;
        if (!state.content_sha1.empty())
            fits = state.engine->signed_content_sha1(signed_data, state.content_sha1);
        else if (!state.data_to_verify.empty())
            fits = state.engine->signed_content(signed_data, state.data_to_verify);
        require(fits.has_value(), kNoDataToVerify, "the content is needed, not only its SHA-1");
        require(*fits, kSignatureNotValid, "the signature does not fit the content");
        // Reached only once the signature fits. The token is checked against the signature value,
        // which ties the time to this signature, and its signer is then judged at the stamped
        // time.
        if (const ByteView token = signed_data.time_stamp_token(); !token.empty()) {
            const int64_t time = checked_stamp_time(token, signed_data.signature());
            // An untrusted time stamp vouches for no time; the signature is then judged by the time that it states.
            if (const crypto::TrustVerdict trust = stamp_signer_trust(token, time); !trust.trusted())
                QZ_LOG(kWarn) << "the time stamp counts as none: " << trust.text();
            else
                state.stamp_time = platform::compact_time_text(platform::civil_time(time, platform::kUtcPlus8));
        }
    };
    return state.run(__func__, [&] {
        // Comes before the checks, so that after a failure get_time_stamp_data() does not hand out
        // the time of an earlier signature.
        state.stamp_time.clear();
        require(!signature.empty(), kNoValue, "no signature value");
        // A SHA-1 alone is enough only for PKCS#7; PKCS#1 needs the digest from set_hash_value().
        require(!state.data_to_verify.empty() || (state.pkcs7 && !state.content_sha1.empty()), kNoDataToVerify,
                "no data to check against");
        state.pkcs7 ? check_pkcs7() : check_pkcs1();
    });
}

uint32_t QLInterface::verify_cert_trust(const int64_t& moment) {
    return m_state->run(__func__, [&] {
        // After a PKCS#7 check, the certificates that came with the signature are offered along
        // with the signer's.
        const crypto::TrustVerdict trust =
            m_state->authorities().vouch_for(m_state->current_certificate(), m_state->carried_certificates, moment);
        // Tested first, so that having no authority to ask gets a code of its own.
        require(trust.trust != crypto::Trust::kNoAuthority, kNoTrustedAuthority, trust.text());
        require(trust.trusted(), kCertificateNotTrusted, trust.text());
    });
}

// Checks that the certificate was issued for this document: the digest of the first
// `document_length` bytes of the signed content has to match the one in the certificate's
// evidence.
uint32_t QLInterface::verify_cert_hash(const int& document_length) {
    return m_state->run(__func__, [&] {
        const ByteView content = m_state->data_to_verify;
        // std::cmp_less() counts a negative length as less than the size, hence the separate test
        // for it. The document has to be shorter than the content: of 100 bytes, at most 99. After
        // set_content_sha1() the content is empty, and every length is refused.
        require(document_length >= 0 && std::cmp_less(document_length, content.size()), kCertificateNotValid,
                "the document is not a part of the signed content");
        CertOID evidence;
        require(CertOIDParser::parse_cert_oid(evidence, m_state->certified_evidence()), kDocumentDigestDiffers,
                "the certificate holds no evidence");
        const auto digest = m_state->engine->document_digest(content.first(static_cast<size_t>(document_length)));
        require(platform::equal_ignoring_case(digest.Value, evidence.DocHash.Value), kDocumentDigestDiffers,
                "the certificate was issued for another document");
    });
}

// Takes the time out of the state, so each successful check yields it once. It is empty when the
// signature had no time stamp or an untrusted one.
uint32_t QLInterface::get_time_stamp_data(char*& time, int& length) {
    return m_state->hand_out(std::exchange(m_state->stamp_time, {}), kNoValue, time, length);
}
