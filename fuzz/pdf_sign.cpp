#include <algorithm>
#include <cstdlib>
#include <string>

#include "PdfSealKit2.h"

namespace {

/// A 2 × 2 GIF of 16 colours.
std::string stamp() {
    return std::string("GIF89a\2\0\2\0\x83\0\0", 13) + "\xFF" + std::string(47, '\0') +
           std::string(",\0\0\0\0\2\0\2\0\0\4\4\x10\0\0\x22\0;", 18);
}

/// The certificate is read only for its bytes, so any DER will do.
constexpr char kCertificate[] = "MAMCAQE=";

}  // namespace

// The input is a PDF. Signing it in either format ends with a code, and what is saved holds the source in front.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const SIG_FMT format = data[0] & 1 ? SIG_FMT_STD : SIG_FMT_VEMO2;
    std::string pdf(reinterpret_cast<const char*>(data + 1), size - 1);
    pdf.resize(std::max<size_t>(pdf.size(), 1025), ' ');
    const std::string gif = stamp();

    PDFPrefetch prefetch;
    prefetch.setDigSigAlg(DIG_ALG_SHA1, SIG_ALG_RSA);
    prefetch.prefetchCert(kCertificate, static_cast<int>(sizeof kCertificate - 1));
    prefetch.prefetchImageHasPlugin(gif.data(), static_cast<int>(gif.size()));
    PDFSigner signer(format);
    signer.setPrefetchObject(&prefetch);
    signer.setMsgFmt(MSG_FMT_PKCS7);
    signer.setSigPos(data[0] & 2 ? -1 : 1, {10, 10, 60, 40});
    signer.setExternalTime("20240102030405", 14);
    if (signer.parseDoc(pdf.data(), static_cast<long>(pdf.size()), nullptr, 0) != 0 || signer.generateOutputDoc() != 0)
        return 0;

    int content_size = 0;
    signer.getDocContent(nullptr, content_size);
    std::string content(static_cast<size_t>(std::max(content_size, 1)), '\0');
    if (signer.getDocContent(content.data(), content_size) != 0 || !content.starts_with(pdf.substr(0, 1)))
        std::abort();
    const std::string value(64, '\x30');
    if (signer.addSignature(value.data(), static_cast<int>(value.size())) != 0)
        std::abort();

    long saved_size = 0;
    signer.saveToMemory(nullptr, saved_size);
    std::string saved(static_cast<size_t>(saved_size), '\0');
    if (signer.saveToMemory(saved.data(), saved_size) != 0 || !saved.starts_with(pdf))
        std::abort();

    // What we wrote, we read again.
    PDFValidator validator(SIG_FMT_ALL);
    if (validator.parseDoc(saved.data(), saved_size, nullptr, 0) != 0 || validator.verifyDoc() != 0)
        std::abort();
    return 0;
}
