// The second half of a signing: the update is prepared, signed and saved.

#include "common/base64.h"
#include "common/pdf_time.h"
#include "library_calls.h"
#include "signing/sign_codes.h"
#include "signing/vdoc_pdf_sign.h"

namespace {

constexpr unsigned kPrintFlag = 4;

/// The standard format knows only RSA with SHA-1.
SIG_FMT format_for(SIG_ALG algorithm) {
    // Every algorithm but SIG_ALG_RSA takes the vendor format, so SIG_ALG_SM2_PAD gives
    // SIG_FMT_VEMO2 just as SIG_ALG_SM2 does.
    return algorithm == SIG_ALG_RSA ? SIG_FMT_STD : SIG_FMT_VEMO2;
}

// Branches on the same test as `format_for`, and must go on doing so: a digest and a format chosen
// by different rules would not belong together.
DIG_ALG digest_for(SIG_ALG algorithm) {
    return algorithm == SIG_ALG_RSA ? DIG_ALG_SHA1 : DIG_ALG_SM3;
}

std::string to_vendor_time(const std::string& time_text) {
    return format_pdf_time(time_text, TimeForm::kCompact);
}

// Asks twice: the call without a buffer only learns the length, and kNoRoom is its expected
// answer. For 300 bytes, `length` comes back as 300, `content` grows to that and the second call
// fills it. Any other code from the first call leaves `content` empty and is returned as it is.
unsigned get_content_to_sign(PDFSigner& signer, std::string& content) {
    int length = 0;
    unsigned code = signer.getDocContent(nullptr, length);
    if (code == PDFSigError::kNoRoom) {
        content.resize(static_cast<size_t>(length));
        code = signer.getDocContent(content.data(), length);
    }
    pdf_failed(code, "get doc content failed, rv = ");
    return code;
}

}  // namespace

uint32_t VDocPDFSign::signPDF(const std::string& time_text, ByteView image, int page, const PDFRect& rect, int alpha) {
    if (!m_engine)
        return sign_code::kMissingInput;
    // The signer is later given a pointer to this object, not the object itself. Declared before
    // the signer, it is also destroyed after it.
    const std::optional<PDFPrefetch> prefetch = create_prefetch(image);
    if (!prefetch)
        return sign_code::kPrefetchFailed;

    PDFSigner signer(format_for(m_sig_alg));
    if (const uint32_t code = describe_signature(signer, time_text, image))
        return code;
    if (const uint32_t code = prepare_signer(signer, *prefetch, alpha, page, rect))
        return code;
    return sign_and_save(signer);
}

std::optional<PDFPrefetch> VDocPDFSign::create_prefetch(ByteView image) const {
    // A pad's certificate does not exist yet when the file is prepared, so its absence is an error
    // for the other algorithms only.
    const bool needs_certificate = m_sig_alg != SIG_ALG_SM2_PAD;
    if (needs_certificate && m_cert.empty()) {
        QZ_LOG(kError) << "Input certificate is empty";
        return std::nullopt;
    }
    // Required for handwriting too, although this method does not load it then:
    // `describe_signature` passes the same bytes to the signer.
    if (image.empty()) {
        QZ_LOG(kError) << "Input sig image is empty";
        return std::nullopt;
    }

    PDFPrefetch prefetch;
    const std::string certificate = base64_encode(m_cert);
    if (pdf_failed(prefetch.setDigSigAlg(digest_for(m_sig_alg), m_sig_alg), "setDigSigAlg failed, rv = "))
        return std::nullopt;
    if (needs_certificate &&
        pdf_failed(prefetch.prefetchCert(certificate.c_str(), size_of(certificate)), "prefetch cert error "))
        return std::nullopt;
    // Handwriting travels as the signer's one-time image instead.
    if (!m_hand &&
        pdf_failed(prefetch.prefetchImageHasPlugin(data_of(image), size_of(image)), "prefetch sig image error "))
        return std::nullopt;
    return prefetch;
}

// Sets what depends on the kind of signature. A pad gets no time here, and neither does a signing
// whose time text is empty. The standard format takes the text unchanged, the vendor format its
// compact form.
uint32_t VDocPDFSign::describe_signature(PDFSigner& signer, const std::string& time_text, ByteView image) const {
    const bool in_pad = m_sig_alg == SIG_ALG_SM2_PAD;
    if (!in_pad && !time_text.empty()) {
        const std::string time = format_for(m_sig_alg) == SIG_FMT_STD ? time_text : to_vendor_time(time_text);
        if (const unsigned code = signer.setExternalTime(time.c_str(), size_of(time));
            pdf_failed(code, "setExternalTime failed, rv = "))
            return code;
    }
    if (m_hand) {
        if (const unsigned code = signer.prefetchOneTimeImage(data_of(image), size_of(image));
            pdf_failed(code, "prefetch sig image error "))
            return code;
    }
    // The pad is tested before handwriting, because a pad signature is handwritten as well and
    // would otherwise be marked kEventCertificate. Verification reads this mark: both kPadKey and
    // kEventCertificate lead it to `verify_cert_hash`.
    signer.setSigAttr(in_pad ? kPadKey : m_hand ? kEventCertificate : kKeySignature);
    return signer.setMsgFmt(MSG_FMT_PKCS7);
}

uint32_t VDocPDFSign::prepare_signer(PDFSigner& signer, const PDFPrefetch& prefetch, int alpha, int page,
                                     const PDFRect& rect) {
    std::string path = m_work_file.path();
    if (path.empty()) {
        QZ_LOG(kError) << "Input pdf is empty";
        return sign_code::kMissingInput;
    }
    QZ_LOG(kInfo) << "sig flag:" << kPrintFlag;
    QZ_LOG(kInfo) << "sig alpha:" << alpha;

    unsigned code = 0;
    // Keeps the latest result in `code` and tells whether it was a success, so the chain below
    // stops at the first failure with that code still in place. If `setSigAlpha` fails, neither
    // the position is set nor the document parsed, and its code is returned.
    const auto step = [&code](unsigned result, const char* failure) { return !pdf_failed(code = result, failure); };
    if (step(signer.setPrefetchObject(&prefetch), "setPrefetchObject faile, rv = ") &&
        step(signer.setSigFlag(kPrintFlag), "setSigFlag failed rv = ") &&
        step(signer.setSigAlpha(static_cast<unsigned>(alpha)), "setSigAlpha failed, rv = ") &&
        step(signer.setSigPos(page, rect), "setSigPos failed, rv = ") &&
        step(signer.parseDoc(path.data(), std::ssize(path), nullptr, 0), "parseDoc failed, rv = ")) {
        // The ids can be read only once the document is parsed, and the certificate size has to be
        // known to the signer before the output is generated.
        read_doc_ids(signer, m_doc_id1, m_doc_id2);
        signer.set_event_cert_size(m_event_cert_len);
        step(signer.generateOutputDoc(), "generateOutputDoc failed, rv = ");
    }
    return code;
}

// Expects a signer that `prepare_signer` has brought as far as the generated output. Each failure
// returns at once, so the work file is written only when the signature value is in place.
uint32_t VDocPDFSign::sign_and_save(PDFSigner& signer) {
    std::string content;
    Bytes value;
    if (const unsigned code = get_content_to_sign(signer, content))
        return code;
    // The engine gets the bytes exactly as the library gave them; nothing is hashed here. Its
    // codes pass through unchanged, which lets `SigningRun::report_sign_error` recognise a PIN
    // that was not given.
    if (const uint32_t code = m_engine->sign_hash(content.data(), size_of(content)))
        return code;
    if (const uint32_t code = fetch(*m_engine, &QLInterface::get_sign_value, value))
        return code;

    if (const unsigned code = signer.addSignature(data_of(value), size_of(value));
        pdf_failed(code, "addSignature failed, "))
        return code;
    QZ_LOG(kOk) << "add signature successfully!";
    // This is the path that `prepare_signer` parsed, so the signed document replaces the unsigned
    // one.
    if (const unsigned code = signer.saveToDiskFile(m_work_file.path()); pdf_failed(code, "save sig file failed, "))
        return code;
    QZ_LOG(kOk) << "save signature successfully!";
    return 0;
}
