#include <algorithm>

#include "common/base64.h"
#include "common/profiler.h"
#include "library_calls.h"
#include "platform/text.h"
#include "signed_file.h"
#include "signing/sign_codes.h"

namespace {

/// Why the user is told that a signature failed, when its certificate is to blame.
constexpr char kNotTrustedSentence[] = "签名人的证书不是由受信任的机构颁发的。";
constexpr char kNoAuthoritySentence[] = "没有配置受信任的证书颁发机构。";
constexpr size_t kSha1Size = 20;

/// Not older than its certificate, and issued by a trusted authority as of the time that it states or its time
/// stamp's. Without authorities nothing is trusted. The end of validity is not checked: a signature made while the
/// certificate was valid stays valid.
uint32_t check_cert_validity_onverify(SigInfo& info, QLInterface& engine) {
    const QZProfiler profiler("VDocPDFSign::check_cert_validity_onverify");
    if (base64_decode(info.cert_b64).empty())
        return sign_code::kMissingInput;
    int64_t start = 0;
    if (const uint32_t code = engine.get_cert_valid_start(start); failed(code, "get_cert_valid_start failed, rv = "))
        return code;
    const int64_t signed_at = get_sig_time(info);
    if (signed_at < start) {
        QZ_LOG(kError) << "sign time is earlier than cert valid start";
        return sign_code::kCertificateNotYetValid;
    }
    const uint32_t code = engine.verify_cert_trust(signed_at);
    if (code == ql::kNoTrustedAuthority) {
        QZ_LOG(kError) << "the signer's certificate is not trusted: no trusted authority is configured";
        info.distrust = kNoAuthoritySentence;
    } else if (code != 0) {
        QZ_LOG(kError) << "the signer's certificate is not trusted, rv = " << num_to_str(code, 8, 16);
        if (code == ql::kCertificateNotTrusted)
            info.distrust = kNotTrustedSentence;
    }
    return code;
}

/// On one line: a certificate's text must not pass for further lines of a report.
std::string get_signer_from_cert(ByteView certificate, QLInterface& engine) {
    Bytes name;
    if (engine.set_der_cert(data_of(certificate), size_of(certificate)) != 0 ||
        fetch(engine, &QLInterface::get_singer_by_cert, name) != 0)
        return {};
    std::u16string text = platform::to_utf16(platform::from_gbk(as_text(name)));
    const auto breaks_a_line = [](char16_t c) { return c < ' ' || c == u'\x85' || c == u'\u2028' || c == u'\u2029'; };
    std::ranges::replace_if(text, breaks_a_line, u' ');
    return platform::from_utf16(text);
}

/// A PKCS#7 brings its own certificate, and may bring a time stamp.
bool take_from_pkcs7(SigInfo& info, QLInterface& engine) {
    Bytes certificate;
    if (failed(fetch(engine, &QLInterface::get_der_cert, certificate), "get_der_cert failed, rv = "))
        return false;
    info.cert_b64 = base64_encode(certificate);

    Bytes time;
    const uint32_t code = fetch(engine, &QLInterface::get_time_stamp_data, time);
    info.ts_time = to_text(time);
    if (time.empty())
        QZ_LOG(kWarn) << "p7 signature without timestamp, rv = " << num_to_str(code, 8, 16);
    return true;
}

}  // namespace

QLInterface& SignedFile::engine_for(const SigInfo& info) {
    std::unique_ptr<QLInterface>& engine = m_engines[{info.sig_alg, info.msg_fmt}];
    if (!engine)
        engine = std::make_unique<QLInterface>(false, static_cast<SIG_ALG>(info.sig_alg), info.msg_fmt);
    return *engine;
}

bool SignedFile::verify(SigInfo& info) {
    QLInterface& engine = engine_for(info);
    info.verified = verifySig(info, engine);
    info.signer = get_signer_from_cert(base64_decode(info.cert_b64), engine);
    return info.verified;
}

bool SignedFile::verifySig(SigInfo& info, QLInterface& engine) {
    const QZProfiler profiler("VDocPDFSign::verifySig");
    if (info.state == PDFValidator::kStateBroken) {
        QZ_LOG(kError) << "The sig data is damaged";
        return false;
    }
    if (!verifySigBySigInfo(info, engine))
        return false;
    return info.state == PDFValidator::kStateWhole ||
           !pdf_failed(m_validator.verifySigUpdate(info.index, static_cast<SIG_FMT>(info.sig_fmt)),
                       "verifySigUpdate failed, rv = ");
}

bool SignedFile::verifySigBySigInfo(SigInfo& info, QLInterface& engine) const {
    const QZProfiler profiler("VDocPDFSign::verifySigBySigInfo");
    if (!check_signature_value(info, engine))
        return false;
    QZ_LOG(kOk) << "Sig verified OK!";

    if (Bytes evidence; fetch(engine, &QLInterface::get_cert_oid_data, evidence) == 0)
        info.cert_ext_data = platform::from_gbk(as_text(evidence));

    const bool is_pkcs7 = info.msg_fmt == MSG_FMT_PKCS7;
    if (is_pkcs7 && (info.sig_attr == kEventCertificate || info.sig_attr == kPadKey)) {
        if (failed(engine.verify_cert_hash(info.orig_len), "verify_cert_hash failed, rv = "))
            return false;
        QZ_LOG(kOk) << "verify_cert_hash OK!";
    }
    // A pad's certificate is issued after the file was prepared, so the time in the file lies before it.
    if (int64_t start = 0; info.sig_alg == SIG_ALG_SM2_PAD && engine.get_cert_valid_start(start) == 0)
        info.sig_time = platform::readable_time_text(platform::civil_time(start, platform::kUtcPlus8));

    return (!is_pkcs7 || take_from_pkcs7(info, engine)) && check_cert_validity_onverify(info, engine) == 0;
}

/// A PKCS#7 over SHA-1 is checked against the digest that the library made of the ranges, which shares the hashing
/// of what the signatures of a file cover in common. The content itself is handed over only when that digest cannot
/// tell, or when an event certificate is to be matched with the document that makes up the content's first bytes.
/// Version 1 keeps a digest of its own in the file, which is no digest of the ranges.
bool SignedFile::check_signature_value(const SigInfo& info, QLInterface& engine) const {
    const auto check = [&] { return engine.verify_sign_value(data_of(info.sig_value), size_of(info.sig_value)); };
    const bool needs_document = info.sig_attr == kEventCertificate || info.sig_attr == kPadKey;
    if (info.msg_fmt == MSG_FMT_PKCS7 && info.sig_fmt != SIG_FMT_VEMO1 && !needs_document &&
        info.digest.size() == kSha1Size && engine.set_content_sha1(data_of(info.digest), size_of(info.digest)) == 0) {
        if (const uint32_t code = check(); code != ql::kNoDataToVerify)
            return !failed(code, "verify_sign_value failed, rv = ");
    }
    return set_signed_data(info, engine) && !failed(check(), "verify_sign_value failed, rv = ");
}

bool SignedFile::set_signed_data(const SigInfo& info, QLInterface& engine) const {
    Bytes data = info.digest;
    if (info.msg_fmt == MSG_FMT_PKCS1) {
        const Bytes certificate = base64_decode(info.cert_b64);
        if (failed(engine.set_der_cert(data_of(certificate), size_of(certificate)), "setDerCert failed, rv = "))
            return false;
    } else if (data = read_byte_range_data(m_content, info.byte_range); data.empty()) {
        QZ_LOG(kError) << "Reading byte range data failed!";
        return false;
    }
    return !failed(engine.set_hash_value(data_of(data), size_of(data)), "set_hash_value failed, rv = ");
}
