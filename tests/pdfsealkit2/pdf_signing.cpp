#include "support/pdf_signing.h"

#include <openssl/pkcs7.h>

#include <algorithm>
#include <stdexcept>

#include "common/base64.h"
#include "crypto/rsa.h"
#include "crypto/signature.h"
#include "crypto/sm2.h"

namespace support {
namespace {

using Bio = crypto::Owned<BIO, BIO_free>;
using Pkcs7 = crypto::Owned<PKCS7, PKCS7_free>;

Bio reading(std::string_view bytes) {
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

int size_of(std::string_view bytes) {
    return static_cast<int>(bytes.size());
}

void split_value_block(std::string_view block, FoundSignature& signature) {
    if (block.empty())
        return;
    block.remove_prefix(1);
    std::array<size_t, 3> sizes{};
    for (size_t& size : sizes) {
        const auto digits = static_cast<size_t>(static_cast<unsigned char>(block.front()));
        size = std::stoul(std::string(block.substr(1, digits)));
        block.remove_prefix(1 + digits);
    }
    if (block.size() != sizes[0] + sizes[1] + sizes[2])
        throw std::runtime_error("the value block is malformed");
    signature.digest = block.substr(0, sizes[0]);
    signature.certificate = block.substr(sizes[0], sizes[1]);
    signature.value = block.substr(sizes[0] + sizes[1]);
}

}  // namespace

PdfIdentity new_pdf_identity(crypto::Key key) {
    crypto::Certificate certificate(X509_new());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, ByteView("Signer").data(), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_set_version(certificate.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), EVP_PKEY_get_bits(key.get()));
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key.get());
    if (!X509_sign(certificate.get(), key.get(), crypto::is_sm2(key.get()) ? EVP_sm3() : EVP_sha256()))
        throw std::runtime_error("cannot make a certificate");
    return {std::move(key), std::move(certificate)};
}

const PdfIdentity& pdf_identity(SIG_ALG algorithm) {
    static const PdfIdentity rsa = new_pdf_identity(crypto::rsa::generate(1024));
    static const PdfIdentity sm2 = new_pdf_identity(crypto::sm2::generate());
    return algorithm == SIG_ALG_RSA ? rsa : sm2;
}

std::string pkcs7_signature(std::string_view content) {
    constexpr int kFlags = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_PARTIAL;
    const PdfIdentity& identity = pdf_identity();
    const Pkcs7 message(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, kFlags));
    if (!PKCS7_sign_add_signer(message.get(), identity.certificate.get(), identity.key.get(), EVP_sha1(), kFlags))
        throw std::runtime_error("cannot sign");
    // PKCS7_final would pass the content on a kilobyte at a time.
    const crypto::Owned<BIO, BIO_free_all> sink(PKCS7_dataInit(message.get(), nullptr));
    BIO_write(sink.get(), content.data(), size_of(content));
    PKCS7_dataFinal(message.get(), sink.get());
    return to_text(crypto::to_der(message.get(), i2d_PKCS7));
}

std::string red_gif() {
    const std::string palette = "\xFF" + std::string(47, '\0');
    // The codes, of five bits each: clear, four times colour 0, end.
    return std::string("GIF89a\2\0\2\0\x83\0\0", 13) + palette +
           std::string(",\0\0\0\0\2\0\2\0\0\4\4\x10\0\0\x22\0;", 18);
}

Signing::Signing(std::string source, const SigningOrder& order)
    : signer(order.format), m_source(std::move(source)), m_order(order) {}

unsigned Signing::generate() {
    if (m_generated)
        return *m_generated;
    const std::string certificate = base64_encode(pdf_identity(m_order.algorithm).der());
    for (const unsigned code : {
             prefetch.setDigSigAlg(m_order.algorithm == SIG_ALG_RSA ? DIG_ALG_SHA1 : DIG_ALG_SM3, m_order.algorithm),
             prefetch.prefetchCert(certificate.data(), size_of(certificate)),
             prefetch.prefetchImageHasPlugin(m_order.gif.data(), size_of(m_order.gif)),
             signer.setPrefetchObject(&prefetch),
             signer.setMsgFmt(m_order.message),
             signer.setSigPos(m_order.page, m_order.rect),
             signer.parseDoc(m_source.data(), size_of(m_source), m_order.password, 0),
         }) {
        if (code != 0)
            return m_generated.emplace(code);
    }
    if (m_order.adjust)
        m_order.adjust(signer);
    return m_generated.emplace(signer.generateOutputDoc());
}

unsigned Signing::sign() {
    if (const unsigned code = generate())
        return code;
    std::string value;
    if (m_order.message == MSG_FMT_PKCS7) {
        int size = 0;
        signer.getDocContent(nullptr, size);
        const auto content = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
        if (const unsigned code = signer.getDocContent(content.get(), size))
            return code;
        value = pkcs7_signature({content.get(), static_cast<size_t>(size)});
    } else {
        std::array<char, 512> buffer{};
        int size = buffer.size();
        if (const unsigned code = signer.getDocHash(buffer.data(), size))
            return code;
        const std::string_view digest(buffer.data(), static_cast<size_t>(size));
        value = to_text(crypto::sign_digest(pdf_identity(m_order.algorithm).key.get(), digest).value());
    }
    return signer.addSignature(value.data(), size_of(value));
}

std::string Signing::output() {
    if (const unsigned code = sign())
        throw std::runtime_error("signing gave " + std::to_string(code));
    long size = 0;
    signer.saveToMemory(nullptr, size);
    std::string pdf(static_cast<size_t>(size), '\0');
    if (signer.saveToMemory(pdf.data(), size) != 0)
        throw std::runtime_error("cannot save");
    return pdf;
}

std::string signed_pdf(std::string source, const SigningOrder& order) {
    return Signing(std::move(source), order).output();
}

Validation::Validation(std::string source, SIG_FMT formats, const char* password)
    : validator(formats), m_source(std::move(source)) {
    code = validator.parseDoc(m_source.data(), size_of(m_source), password, 0);
    if (code == 0)
        code = validator.verifyDoc();
}

std::string Validation::text(TextGetter getter, int index) {
    char none = 0;
    int size = 0;
    (validator.*getter)(index, &none, &size);
    std::string result(static_cast<size_t>(size), '?');
    (validator.*getter)(index, result.data(), &size);
    return result;
}

std::vector<FoundSignature> Validation::signatures() {
    int count = 0;
    validator.getSigCount(&count);
    std::vector<FoundSignature> found;
    for (int index = 0; index < count; ++index) {
        FoundSignature& signature = found.emplace_back();
        validator.getSigFormat(index, &signature.format);
        validator.getSigState(index, &signature.state);
        validator.getSigPage(index, &signature.page);
        validator.getMsgFmt(index, signature.message);
        validator.getByteRange(index, signature.range.data());
        signature.update_code = validator.verifySigUpdate(index, static_cast<SIG_FMT>(signature.format));
        split_value_block(text(&PDFValidator::getSigValue, index), signature);
    }
    std::stable_sort(found.begin(), found.end(), [](const FoundSignature& a, const FoundSignature& b) {
        return int64_t{a.range[2]} + a.range[3] < int64_t{b.range[2]} + b.range[3];
    });
    return found;
}

std::string signed_bytes(const std::string& pdf, const FoundSignature& signature) {
    const auto part = [&](size_t index) {
        return pdf.substr(static_cast<size_t>(signature.range[index]), static_cast<size_t>(signature.range[index + 1]));
    };
    return part(0) + part(2);
}

bool has_sound_value(const std::string& pdf, const FoundSignature& signature) {
    if (signature.message == MSG_FMT_PKCS7) {
        const Pkcs7 message = crypto::from_der<PKCS7_free>(signature.value, d2i_PKCS7);
        const std::string content = signed_bytes(pdf, signature);
        return message && PKCS7_verify(message.get(), nullptr, nullptr, reading(content).get(), nullptr,
                                       PKCS7_NOVERIFY | PKCS7_BINARY) == 1;
    }
    const crypto::Certificate certificate = crypto::certificate_from_der(base64_decode(signature.certificate));
    EVP_PKEY* key = certificate ? X509_get0_pubkey(certificate.get()) : nullptr;
    std::string_view value = signature.value;
    if (crypto::is_sm2(key))
        value = value.substr(0, 2 + static_cast<uint8_t>(value[1]));  // the DER pair, without the rest of the room
    return crypto::verify_digest(key, signature.digest, value);
}

}  // namespace support
