/*
 * Puts signatures of other programs and of this library into the same files and checks that each
 * side still accepts its own. PeerSigner makes a key and drives pdfsig and mutool with it, while
 * with_rsa2048_signature() builds by hand a form that neither is asked for. The tests read the
 * results through Validation and again with pdfsig or qpdf, so those programs, openssl and the NSS
 * tools must be installed.
 */
#include <gmock/gmock.h>

#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "crypto/signature.h"
#include "platform/file.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"
#include "support/programs.h"

using namespace support;
using namespace std::string_literals;

namespace {

/// A key and certificate of another signer, in the forms that the other programs read.
class PeerSigner {
public:
    // The steps build on each other: a self-signed certificate with its key, both packed into a
    // PKCS #12 file, an empty NSS database, and the import into it. mutool reads the PKCS #12 file
    // and pdfsig the database. The name "Peer" given to the packed key is the nickname that
    // pdfsig_signed() asks for.
    PeerSigner() {
        must_run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("key.pem"), "-out",
                  path("cert.pem"), "-subj", "/CN=Peer", "-days", "2"});
        must_run({"openssl", "pkcs12", "-export", "-inkey", path("key.pem"), "-in", path("cert.pem"), "-out",
                  path("peer.p12"), "-passout", "pass:secret", "-name", "Peer"});
        // The folder must be there before certutil makes a database in it.
        std::filesystem::create_directories(m_folder / "nss");
        must_run({"certutil", "-N", "-d", "sql:" + path("nss"), "--empty-password"});
        must_run({"pk12util", "-i", path("peer.p12"), "-d", "sql:" + path("nss"), "-W", "secret"});
    }

    std::string pdfsig_signed(const std::string& pdf) const {
        must_run({"pdfsig", "-add-signature", "-nssdir", "sql:" + path("nss"), "-nick", "Peer",
                  "-new-signature-field-name", "Peer", write_file("unsigned.pdf", pdf), path("out.pdf")});
        return to_text(platform::read_file(m_folder / "out.pdf").value());
    }

    /// mutool signs a field that is there already.
    std::string mutool_signed(const std::string& pdf, int field) const {
        must_run({"mutool", "sign", "-s", path("peer.p12"), "-P", "secret", "-o", path("out.pdf"),
                  write_file("unsigned.pdf", pdf), std::to_string(field)});
        return to_text(platform::read_file(m_folder / "out.pdf").value());
    }

private:
    std::string path(const char* name) const { return (m_folder / name).string(); }

    // Throws on any status but 0, so that a failed tool is not taken for a signature that was read
    // wrongly.
    static void must_run(const std::vector<std::string>& arguments) {
        const Finished finished = run(arguments);
        if (finished.status != 0)
            throw std::runtime_error(arguments[0] + " failed: " + finished.errors);
    }

    // Set before the constructor's body runs, which already needs it for path().
    platform::Path m_folder = home();
};

// Counts the signatures that pdfsig calls valid. Certificates are left unchecked with -nocert, as
// no authority stands behind those of the tests.
size_t valid_in_pdfsig(const std::string& pdf) {
    const std::string output = run({"pdfsig", "-nocert", write_file("checked.pdf", pdf)}).output;
    size_t count = 0;
    for (size_t at = output.find("Signature is Valid"); at != std::string::npos;
         at = output.find("Signature is Valid", at + 1))
        ++count;
    return count;
}

TEST(PeerSignatures, AreReadRightAndStayPermittedAfterOurs) {
    const PeerSigner peer;
    // The empty field for mutool is object 10, listed both in the form and among the annotations
    // of the second page; hence page 1 below, counted from zero.
    const std::string with_field =
        contract({{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]>>>>"},
                  {5, "<</Type/Page/Parent 2 0 R/Contents 6 0 R/Annots[10 0 R]>>"},
                  {10, "<</Type/Annot/Subtype/Widget/FT/Sig/T(Peer)/F 4/Rect[150 150 250 200]/P 5 0 R>>"}});
    const struct {
        const char* name;
        std::string pdf;
        int page;
    } cases[] = {
        {"pdfsig", peer.pdfsig_signed(contract()), 0},
        {"mutool", peer.mutool_signed(with_field, 10), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(valid_in_pdfsig(c.pdf), 1U);
        const std::vector<FoundSignature> theirs = Validation(c.pdf).signatures();
        ASSERT_EQ(theirs.size(), 1U);
        EXPECT_EQ(theirs[0].format, SIG_FMT_STD);
        EXPECT_EQ(theirs[0].state, PDFValidator::kStateWhole);
        EXPECT_EQ(theirs[0].page, c.page);
        EXPECT_EQ(theirs[0].range[0], 0);
        // The range holds two pairs of offset and length, so the second pair's sum is where the
        // signed bytes end. One summand is widened first so that the sum cannot overflow an int.
        EXPECT_EQ(int64_t{theirs[0].range[2]} + theirs[0].range[3], int64_t(c.pdf.size()));
        EXPECT_TRUE(has_sound_value(c.pdf, theirs[0]));

        for (const SIG_FMT format : {SIG_FMT_STD, SIG_FMT_VEMO2}) {
            SCOPED_TRACE(format);
            const std::string pdf = signed_pdf(signed_pdf(c.pdf, {format, 1}), {SIG_FMT_VEMO2, 2});
            // Earlier signatures cover bytes at fixed offsets, so ours may only append.
            ASSERT_TRUE(pdf.starts_with(c.pdf));
            const std::vector<FoundSignature> found = Validation(pdf).signatures();
            ASSERT_EQ(found.size(), 3U);
            for (const FoundSignature& signature : found) {
                EXPECT_EQ(signature.update_code, 0U);
                // The list runs from oldest to newest. Only the last signature still covers the
                // whole file; the others have a permitted update behind them. Comparing addresses
                // finds the last one because the loop goes by reference.
                EXPECT_EQ(signature.state, &signature == &found.back() ? 0 : 1);
                EXPECT_TRUE(has_sound_value(pdf, signature));
            }
            // pdfsig counts the peer's signature and ours in the standard format, but none in the
            // vendor format.
            EXPECT_EQ(valid_in_pdfsig(pdf), format == SIG_FMT_STD ? 2U : 1U);
            EXPECT_EQ(run({"qpdf", "--check", write_file("countersigned.pdf", pdf)}).status, 0);
        }
    }
}

/// A bare RSA-2048 value, as other programs write it: the value is longer than the room that we reserve.
std::string with_rsa2048_signature(const PdfIdentity& identity) {
    const std::string placeholder(10, '0');
    // Two hex digits for each of the 256 bytes of the value and the 4 bytes of the DER header in
    // front of it: 520 in all.
    const std::string room(2 * (4 + 256), '0');
    std::string pdf =
        updated(contract(), {{{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[20 0 R]/SigFlags 3>>>>"},
                              {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 20 0 R]>>"},
                              {20, "<</Type/Annot/Subtype/Widget/FT/Sig/T(Other)/F 4/Rect[0 0 0 0]/P 3 0 R/V 21 0 R>>"},
                              {21, "<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.x509.rsa_sha1/Cert<" +
                                       to_hex(identity.der()) + ">/ByteRange[0 " + placeholder + " " + placeholder +
                                       " " + placeholder + "]/Contents<" + room + ">>>"}}});
    const size_t value_begin = pdf.rfind("/Contents<") + 9;
    // The gap includes both angle brackets: a value that begins at 2000 ends at 2000 + 520 + 2 =
    // 2522.
    const size_t value_end = value_begin + room.size() + 2;
    const size_t numbers = pdf.rfind("/ByteRange[0 ") + 13;
    for (const size_t number : {value_begin, value_end, pdf.size() - value_end}) {
        const std::string digits = platform::formatted("%010zu", number);
        pdf.replace(pdf.find(placeholder, numbers), digits.size(), digits);
    }
    // The range must be filled in by now, since its digits are among the hashed bytes. The value
    // is left out of the hash and can be written afterwards.
    const Bytes digest = crypto::digest(crypto::Hash::kSha1, pdf.substr(0, value_begin) + pdf.substr(value_end));
    const Bytes value = crypto::sign_digest(identity.key.get(), digest).value();
    // DER for an octet string (04) whose length stands in the next two bytes (82): 0100, which is
    // 256.
    const std::string digits = "04820100" + to_hex(value);
    pdf.replace(value_begin + 1, digits.size(), digits);
    return pdf;
}

TEST(PeerSignatures, ABareValueOfALargerKeyIsReadWhole) {
    const PdfIdentity identity = new_pdf_identity(crypto::rsa::generate(2048));
    const std::string pdf = with_rsa2048_signature(identity);
    EXPECT_EQ(run({"qpdf", "--check", write_file("rsa2048.pdf", pdf)}).status, 0);
    const std::vector<FoundSignature> found = Validation(pdf).signatures();
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].message, MSG_FMT_PKCS1);
    EXPECT_EQ(found[0].state, PDFValidator::kStateWhole);
    // The bare value without its four header bytes, and with nothing cut off.
    EXPECT_EQ(found[0].value.size(), 256U);
    EXPECT_TRUE(has_sound_value(pdf, found[0]));

    // Ours beside it keeps it standing.
    const std::string countersigned = signed_pdf(pdf, {SIG_FMT_STD, 2, MSG_FMT_PKCS1});
    for (const FoundSignature& signature : Validation(countersigned).signatures()) {
        EXPECT_TRUE(signature.is_unchanged());
        EXPECT_TRUE(has_sound_value(countersigned, signature));
    }
}

TEST(PeerSignatures, OverOursLeaveOursPermitted) {
    const PeerSigner peer;
    // The peer's update brings a form with default resources for its font, and objects that nothing refers to.
    const std::string pdf = peer.pdfsig_signed(signed_pdf(contract(), {SIG_FMT_VEMO2}));
    // Only the peer's signature counts here, as ours is in the vendor format.
    ASSERT_EQ(valid_in_pdfsig(pdf), 1U);
    const std::vector<FoundSignature> found = Validation(pdf).signatures();
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].format, SIG_FMT_VEMO2);
    EXPECT_EQ(found[0].state, PDFValidator::kStateUpdated);
    EXPECT_EQ(found[0].update_code, 0U);
    EXPECT_EQ(found[1].state, PDFValidator::kStateWhole);
}

}  // namespace
