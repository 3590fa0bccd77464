// Signs and verifies PDF files with libPdfSealKit2 from the command line, to measure it and to try files with it.
//
//   pdf_seal sign KEY CERT IN OUT [std|vendor] [pkcs1|pkcs7] [PAGE] [PASSWORD]
//       KEY and CERT are PEM files of an RSA key and its certificate. The stamp is a small red square.
//   pdf_seal verify IN [PASSWORD]
//       One line per signature: format, page, state, range and update code. Exit status 1 unless all stand.
//   With PDF_SEAL_LOG naming a folder, the library logs everything into "PdfSealCore.log" there.
//
//   pdf_seal make OUT PAGES MEGABYTES
//       A plain PDF of that many pages, grown to about that size by an image of noise on the first page.
//       Object 7 is an empty signature field on the first page, for programs that sign only fields.

#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "PdfSealKit2.h"
#include "common/base64.h"
#include "crypto/certificate.h"
#include "crypto/signature.h"

namespace {

/// 2 × 2 pixels of 16 colours, red.
std::string red_gif() {
    // The explicit lengths 13 and 18 keep the zero bytes, at which a plain C string would end. The
    // middle part is 1 + 47 = 48 bytes, three for each of the 16 colours.
    return std::string("GIF89a\2\0\2\0\x83\0\0", 13) + "\xFF" + std::string(47, '\0') +
           std::string(",\0\0\0\0\2\0\2\0\0\4\4\x10\0\0\x22\0;", 18);
}

// Gives the exit status 2 for a wrong call or a failed step, which keeps it apart from the 1 that
// verify returns for a signature that does not stand.
int fail(const std::string& why) {
    std::fprintf(stderr, "pdf_seal: %s\n", why.c_str());
    return 2;
}

// Turns an OpenSSL free function into a unique_ptr deleter. The function is a template argument,
// so the pointer carries no extra state, and every early return frees the object.
template <typename Type, void (*Free)(Type*)>
struct Freed {
    void operator()(Type* pointer) const { Free(pointer); }
};

using Pkcs7 = std::unique_ptr<PKCS7, Freed<PKCS7, PKCS7_free>>;
using Bio = std::unique_ptr<BIO, Freed<BIO, BIO_free_all>>;

struct Identity {
    crypto::Key key;
    crypto::Certificate certificate;
};

// Gives an identity only when both files could be read. A file that does not open yields a null
// handle instead of a call into PEM, and the test at the end turns either null into nullopt.
std::optional<Identity> read_identity(const char* key_path, const char* certificate_path) {
    FILE* key_file = std::fopen(key_path, "r");
    FILE* certificate_file = std::fopen(certificate_path, "r");
    Identity identity{
        crypto::Key(key_file ? PEM_read_PrivateKey(key_file, nullptr, nullptr, nullptr) : nullptr),
        crypto::Certificate(certificate_file ? PEM_read_X509(certificate_file, nullptr, nullptr, nullptr) : nullptr)};
    // Both files are closed before the handles are tested, so a failure of one does not leave the
    // other open.
    for (FILE* file : {key_file, certificate_file}) {
        if (file)
            std::fclose(file);
    }
    if (!identity.key || !identity.certificate)
        return std::nullopt;
    return identity;
}

/// A detached PKCS#7 signature over a digest that the library made: its signed attributes carry the digest, so that
/// the document's bytes are read once, by the library, as a signer on a token would have them.
std::optional<std::string> pkcs7_over_digest(const Identity& identity, std::string_view digest) {
    // The type has to be set first, since the content and the certificate are put into the
    // signed-data structure that it creates.
    const Pkcs7 message(PKCS7_new());
    if (!message || !PKCS7_set_type(message.get(), NID_pkcs7_signed) ||
        !PKCS7_content_new(message.get(), NID_pkcs7_data) ||
        !PKCS7_add_certificate(message.get(), identity.certificate.get()))
        return std::nullopt;
    // Detached means that the message leaves out the content. The digest in the signed attributes
    // is then its only tie to the document.
    PKCS7_set_detached(message.get(), 1);
    // SHA-1 has to agree with DIG_ALG_SHA1 in sign(), because the messageDigest attribute holds
    // the digest that the library made with that setting.
    PKCS7_SIGNER_INFO* signer =
        PKCS7_add_signature(message.get(), identity.certificate.get(), identity.key.get(), EVP_sha1());
    // The message takes over this string only when the messageDigest attribute is added. That is
    // the last condition below, so on any failure the string is still ours to free; freeing null
    // does nothing.
    ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
    if (!signer || !value ||
        !ASN1_OCTET_STRING_set(value, reinterpret_cast<const unsigned char*>(digest.data()),
                               static_cast<int>(digest.size())) ||
        !PKCS7_add_signed_attribute(signer, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)) ||
        !PKCS7_add_signed_attribute(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, value)) {
        ASN1_OCTET_STRING_free(value);
        return std::nullopt;
    }
    // Signs the DER encoding of the attributes, not the document's digest directly, so both
    // attributes must be in place before this call.
    if (PKCS7_SIGNER_INFO_sign(signer) <= 0)
        return std::nullopt;
    unsigned char* der = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself, which is why it is copied
    // and then released with OPENSSL_free.
    const int size = i2d_PKCS7(message.get(), &der);
    if (size <= 0)
        return std::nullopt;
    std::string der_value(reinterpret_cast<const char*>(der), static_cast<size_t>(size));
    OPENSSL_free(der);
    return der_value;
}

// Lets the library prepare the output document, signs the digest it hands out, and gives the value
// back to be put in before saving. The options go by position: to pass a password, the format, the
// message type and the page must be given too. Any word other than "vendor" or "pkcs1" selects the
// default.
int sign(int argc, char** argv) {
    if (argc < 6)
        return fail("sign KEY CERT IN OUT [std|vendor] [pkcs1|pkcs7] [PAGE] [PASSWORD]");
    const std::optional<Identity> identity = read_identity(argv[2], argv[3]);
    if (!identity)
        return fail("cannot read the key or the certificate");
    std::string source = argv[4];
    const SIG_FMT format = argc > 6 && std::strcmp(argv[6], "vendor") == 0 ? SIG_FMT_VEMO2 : SIG_FMT_STD;
    const MSG_FMT message = argc > 7 && std::strcmp(argv[7], "pkcs1") == 0 ? MSG_FMT_PKCS1 : MSG_FMT_PKCS7;
    const int page = argc > 8 ? std::atoi(argv[8]) : 1;
    const char* password = argc > 9 ? argv[9] : nullptr;

    const std::string certificate = base64_encode(crypto::certificate_der(identity->certificate.get()));
    const std::string gif = red_gif();
    // Declared before the signer, which is given its address, so that it is destroyed after the
    // signer.
    PDFPrefetch prefetch;
    PDFSigner signer(format);
    const long source_length = static_cast<long>(source.size());
    // The elements of a braced list are evaluated from left to right, so the calls run in the
    // order written. All eight have run before the loop looks at the first code, and the first
    // code that is not 0 is reported.
    for (const unsigned code : {
             prefetch.setDigSigAlg(DIG_ALG_SHA1, SIG_ALG_RSA),
             prefetch.prefetchCert(certificate.data(), static_cast<int>(certificate.size())),
             prefetch.prefetchImageHasPlugin(gif.data(), static_cast<int>(gif.size())),
             signer.setPrefetchObject(&prefetch),
             signer.setMsgFmt(message),
             signer.setSigPos(page, {40, 60, 140, 120}),
             signer.parseDoc(source.data(), source_length, password, 0),
             signer.generateOutputDoc(),
         }) {
        if (code != 0)
            return fail("code " + std::to_string(code));
    }

    std::optional<std::string> value;
    char digest[64];
    // Goes in as the room in the buffer, 64 bytes, and comes back as the length of the digest.
    int size = sizeof digest;
    if (signer.getDocHash(digest, size) == 0) {
        const std::string_view digest_bytes(digest, static_cast<size_t>(size));
        if (message == MSG_FMT_PKCS7) {
            // PKCS#7 wraps the digest in a message with the certificate, while PKCS#1 is the bare
            // RSA signature. If the digest or either kind of signing fails, value stays empty and
            // the check below reports it.
            value = pkcs7_over_digest(*identity, digest_bytes);
        } else if (const auto signature = crypto::sign_digest(identity->key.get(), digest_bytes)) {
            value = to_text(*signature);
        }
    }
    if (!value)
        return fail("cannot make the signature value");
    if (const unsigned code = signer.addSignature(value->data(), static_cast<int>(value->size())))
        return fail("addSignature gave " + std::to_string(code));
    if (const unsigned code = signer.saveToDiskFile(argv[5]))
        return fail("saveToDiskFile gave " + std::to_string(code));
    return 0;
}

// Returns 2 when the file cannot be parsed or verified at all, and 1 when at least one signature
// is broken or has a non-zero update code.
int verify(int argc, char** argv) {
    if (argc < 3)
        return fail("verify IN [PASSWORD]");
    std::string source = argv[2];
    PDFValidator validator(SIG_FMT_ALL);
    const char* password = argc > 3 ? argv[3] : nullptr;
    if (const unsigned code = validator.parseDoc(source.data(), static_cast<long>(source.size()), password, 0))
        return fail("parseDoc gave " + std::to_string(code));
    if (const unsigned code = validator.verifyDoc())
        return fail("verifyDoc gave " + std::to_string(code));
    int count = 0;
    validator.getSigCount(&count);
    bool all_stand = true;
    for (int i = 0; i < count; ++i) {
        int format = 0;
        int page = 0;
        int state = 0;
        int range[4] = {};
        validator.getSigFormat(i, &format);
        validator.getSigPage(i, &page);
        validator.getSigState(i, &state);
        validator.getByteRange(i, range);
        // Needs the format read above, since the validator was opened for all formats and each
        // signature may have its own.
        const unsigned update = validator.verifySigUpdate(i, static_cast<SIG_FMT>(format));
        std::printf("format %d page %d state %d range [%d %d %d %d] update %u\n", format, page, state, range[0],
                    range[1], range[2], range[3], update);
        // Only gathers the result and does not leave the loop, so the signatures after a bad one
        // are printed too.
        all_stand &= state != PDFValidator::kStateBroken && update == 0;
    }
    return all_stand ? 0 : 1;
}

// Builds the objects as strings and then writes them out with a cross-reference table. The object
// at index i gets the number i + 1, and the references to 2 to 8 are written by hand, so the order
// of the push_back calls must not change: 3 font, 4 text, 5 image, 6 drawing of the image, 7
// signature field, 8 first page.
int make(int argc, char** argv) {
    if (argc < 5)
        return fail("make OUT PAGES MEGABYTES");
    // At least one page, because the signature field points to object 8, the first page.
    const int pages = std::max(1, std::atoi(argv[3]));
    const size_t noise_size = static_cast<size_t>(std::max(0, std::atoi(argv[4]))) * 1024 * 1024;

    std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[7 0 R]>>>>",
        "",  // the page tree, below
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    };
    const std::string text = "BT /F 18 Tf 30 750 Td (A page) Tj ET";
    objects.push_back("<</Length " + std::to_string(text.size()) + ">>stream\n" + text + "\nendstream");

    std::string noise(noise_size, '\0');
    // The fixed seed gives the same noise on every run, so that measurements can be compared, and
    // random bytes hardly compress.
    std::mt19937_64 random(1);
    for (size_t i = 0; i + 8 <= noise.size(); i += 8) {
        const uint64_t word = random();
        std::memcpy(&noise[i], &word, 8);
    }
    // Whole RGB pixels only, so the square never outgrows the noise.
    const size_t pixels = noise_size / 3;
    // For 1 megabyte, 1048576 bytes make 349525 whole pixels and a side of 591, so 591 × 591 × 3 =
    // 1047843 bytes are kept. For 0 the side is 1, and the resize below grows the empty noise to 3
    // zero bytes.
    const size_t side = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(pixels))));
    noise.resize(side * side * 3);
    objects.push_back("<</Type/XObject/Subtype/Image/Width " + std::to_string(side) + "/Height " +
                      std::to_string(side) + "/ColorSpace/DeviceRGB/BitsPerComponent 8/Length " +
                      std::to_string(noise.size()) + ">>stream\n" + noise + "\nendstream");
    const std::string draw = "q 300 0 0 300 100 100 cm /I Do Q";
    objects.push_back("<</Length " + std::to_string(draw.size()) + ">>stream\n" + draw + "\nendstream");
    objects.push_back("<</Type/Annot/Subtype/Widget/FT/Sig/T(Field)/F 4/Rect[300 600 400 650]/P 8 0 R>>");

    std::string kids;
    for (int page = 0; page < pages; ++page) {
        // The number that the page is about to get, taken before it is appended: 8 for the first
        // page, as seven objects precede it.
        const size_t number = objects.size() + 1;
        kids += std::to_string(number) + " 0 R ";
        objects.push_back("<</Type/Page/Parent 2 0 R/Contents[4 0 R" + std::string(page == 0 ? " 6 0 R" : "") +
                          "]/Resources<</Font<</F 3 0 R>>/XObject<</I 5 0 R>>>>" +
                          std::string(page == 0 ? "/Annots[7 0 R]" : "") + ">>");
    }
    // Filled in last, as the list of kids is known only now; the empty string had kept number 2
    // free for it.
    objects[1] = "<</Type/Pages/Count " + std::to_string(pages) + "/Kids[" + kids + "]/MediaBox[0 0 595 842]>>";

    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points to the object's number. The first is
        // 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t table = pdf.size();
    // The count includes the free entry 0, so a file of one page has 8 objects and 9 entries.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        // An entry is exactly 20 bytes long, as readers find entries by multiplying; the 21st is
        // for the terminating zero. The space before the newline is part of those 20.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    // Binary mode, as a translated newline would shift the offsets in the table and change the
    // noise.
    std::ofstream(argv[2], std::ios::binary) << pdf;
    return 0;
}

}  // namespace

// Opens the log before any command runs, so that it covers the whole run. Without a command the
// empty string matches none, and fail gives 2.
int main(int argc, char** argv) {
    if (const char* folder = std::getenv("PDF_SEAL_LOG")) {
        PDFSigLogger::openLog(folder, static_cast<int>(std::strlen(folder)));
        PDFSigLogger::setLogLevel(LOG_LEVEL_DEBUG);
    }
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "sign")
        return sign(argc, argv);
    if (command == "verify")
        return verify(argc, argv);
    if (command == "make")
        return make(argc, argv);
    return fail("sign, verify or make");
}
