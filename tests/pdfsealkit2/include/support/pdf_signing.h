#pragma once

#include <array>
#include <functional>

#include "PdfSealKit2.h"
#include "crypto/certificate.h"

/// Drives libPdfSealKit2 as its callers do, with OpenSSL for the public-key work.
namespace support {

/// A key with a certificate that it has signed itself.
struct PdfIdentity {
    crypto::Key key;
    crypto::Certificate certificate;

    std::string der() const { return to_text(crypto::certificate_der(certificate.get())); }
};

/// RSA-1024, or SM2.
const PdfIdentity& pdf_identity(SIG_ALG algorithm = SIG_ALG_RSA);
PdfIdentity new_pdf_identity(crypto::Key key);

/// A detached signature with SHA-1.
std::string pkcs7_signature(std::string_view content);

/// A red GIF of 2 × 2 pixels and 16 colours.
std::string red_gif();

struct SigningOrder {
    SIG_FMT format = SIG_FMT_STD;
    int page = 1;
    MSG_FMT message = MSG_FMT_PKCS7;
    SIG_ALG algorithm = SIG_ALG_RSA;
    PDFRect rect{40, 60, 140, 120};
    std::string gif = red_gif();
    const char* password = nullptr;
    /// Further settings, made just before the document is generated.
    std::function<void(PDFSigner&)> adjust;
};

/// One signing. `source` is a PDF or its path.
class Signing {
public:
    Signing(std::string source, const SigningOrder& order);

    /// These give the first code that is not 0. Each does the steps before it too.
    unsigned generate();
    unsigned sign();
    /// Throws when signing fails.
    std::string output();

    PDFPrefetch prefetch;
    PDFSigner signer;

private:
    std::string m_source;
    SigningOrder m_order;
    std::optional<unsigned> m_generated;
};

std::string signed_pdf(std::string source, const SigningOrder& order = {});

/// What a validator says of one signature.
struct FoundSignature {
    int format = 0;
    int state = -1;
    int page = -1;
    MSG_FMT message{};
    std::array<int, 4> range{};
    unsigned update_code = 0;

    // The items of the value block.
    std::string digest;
    std::string certificate;
    std::string value;

    bool is_unchanged() const { return state != PDFValidator::kStateBroken && update_code == 0; }
};

/// A validator that has parsed and verified a PDF or its path.
class Validation {
public:
    explicit Validation(std::string source, SIG_FMT formats = SIG_FMT_ALL, const char* password = nullptr);

    using TextGetter = unsigned (PDFValidator::*)(int, char*, int*);
    std::string text(TextGetter getter, int index);

    /// In the order in which their ranges end.
    std::vector<FoundSignature> signatures();

    PDFValidator validator;
    /// Of `parseDoc`, or else of `verifyDoc`.
    unsigned code;

private:
    std::string m_source;
};

std::string signed_bytes(const std::string& pdf, const FoundSignature& signature);

/// Whether OpenSSL finds the value sound: PKCS#7 over the range, PKCS#1 and SM2 over the block's digest.
bool has_sound_value(const std::string& pdf, const FoundSignature& signature);

}  // namespace support
