/*
 * Pins the numeric codes that the signer, the validator and the error texts return for early,
 * repeated, undersized or out-of-range calls. Several size arguments go both ways: a call with too
 * little room fails but writes back the size it needs, so a caller can ask, allocate and call
 * again. The tests check that refused calls leave the object usable by carrying on with the same
 * one.
 */
#include <gmock/gmock.h>

#include "support/pdf_signing.h"
#include "support/pdf_source.h"

using namespace support;

namespace {

/// Each step, taken too early or with too little room, gives its code and leaves the signing able to go on.
TEST(SignerCalls, OutOfOrderOrTooSmallGiveTheirCodes) {
    const std::string source = contract();
    PDFSigner signer(SIG_FMT_STD);
    std::string content(64, '\0');
    int size = 0;
    long saved = 0;
    const std::string value = "value";
    // Nothing has been loaded into this signer, so each step is refused with the code of what it
    // lacks.
    EXPECT_EQ(signer.getDocContent(content.data(), size), 301U);
    EXPECT_EQ(signer.getDocHash(content.data(), size), 301U);
    EXPECT_EQ(signer.addSignature(value.data(), 5), 115U);
    EXPECT_EQ(signer.saveToMemory(nullptr, saved), 201U);
    EXPECT_EQ(signer.generateOutputDoc(), 202U);

    Signing signing(source, {});
    // Comes before generate(), which must still succeed after this refusal.
    EXPECT_EQ(signing.signer.addSignature(value.data(), 0), 214U);
    ASSERT_EQ(signing.generate(), 0U);
    // A second generation is refused, yet the document of the first stays readable for the calls
    // below.
    EXPECT_EQ(signing.signer.generateOutputDoc(), 221U);

    size = 0;
    EXPECT_EQ(signing.signer.getDocContent(content.data(), size), 5U);
    EXPECT_GT(size, static_cast<int>(source.size()));
    // size now holds the needed length from the call before, so the null buffer alone causes the
    // code.
    EXPECT_EQ(signing.signer.getDocContent(nullptr, size), 5U);
    // One byte short of the 20-byte hash.
    size = 19;
    EXPECT_EQ(signing.signer.getDocHash(content.data(), size), 4U);
    EXPECT_EQ(size, 20);
    // A PDF byte range is two pairs of offset and length, four numbers, so room for three is
    // refused and count becomes 4.
    int range[4] = {};
    int count = 3;
    EXPECT_EQ(signing.signer.getDocByteRange(range, count), 5U);
    EXPECT_EQ(count, 4);

    // Only what the room takes is written; the saving waits for a value that fits.
    const std::string too_long(100'000, 'v');
    // The refused value must not use up the signing: sign() succeeds on the same signer right
    // after.
    EXPECT_EQ(signing.signer.addSignature(too_long.data(), static_cast<int>(too_long.size())), 302U);
    ASSERT_EQ(signing.sign(), 0U);
    saved = 10;
    EXPECT_EQ(signing.signer.saveToMemory(content.data(), saved), 222U);
    EXPECT_EQ(static_cast<size_t>(saved), signing.output().size());
}

TEST(SignerCalls, AOneTimeStampIsNeededWhenTheAttributeAsksForIt) {
    for (const int attribute : {1, 2}) {
        Signing signing(contract(), {.adjust = [&](PDFSigner& signer) { signer.setSigAttr(attribute); }});
        EXPECT_EQ(signing.generate(), 205U) << attribute;
    }
    // Begins like a GIF but holds no picture, so a check of the first bytes alone would accept it.
    const std::string broken = "GIF89a not really";
    PDFSigner signer;
    EXPECT_EQ(signer.prefetchOneTimeImage(broken.data(), static_cast<int>(broken.size())), 205U);
    // A second attempt with the same bad picture must not pass for a loaded one.
    EXPECT_EQ(signer.prefetchOneTimeImage(broken.data(), static_cast<int>(broken.size())), 205U);
    int width = 0;
    int height = 0;
    EXPECT_EQ(signer.getOneTimeImageSize(width, height), 205U);
}

}  // namespace

namespace {

// Asks twice: first with no room, to learn the length, then with a string of just that length. The
// length counts no terminator, or the string would end in a zero byte and differ from the expected
// text.
std::string message_of(unsigned code) {
    int size = 0;
    char none = 0;
    PDFSigError::getErrorMsg(code, &none, &size);
    std::string text(static_cast<size_t>(size), '\0');
    return PDFSigError::getErrorMsg(code, text.data(), &size) == 0 ? text : "?";
}

TEST(ExportedCalls, CheckTheirArgumentsAtTheBoundaries) {
    EXPECT_EQ(message_of(0), "Operation is success!");
    EXPECT_EQ(message_of(0xFFFFFFFF), "Unknow error!");
    // A code without a text of its own is told as a signed number, so 0xFFFFFFFE reads -2, while
    // 0xFFFFFFFF has its own text.
    EXPECT_EQ(message_of(224), "Error ID is:224");
    EXPECT_EQ(message_of(231), "Error ID is:231");
    EXPECT_EQ(message_of(0xFFFFFFFE), "Error ID is:-2");
    EXPECT_EQ(message_of(300).size(), 13U);
    char buffer[21];
    // The text for 0 has 21 characters, so 20 is the largest size that must fail.
    int size = 20;
    EXPECT_EQ(PDFSigError::getErrorMsg(0, buffer, &size), 4U);
    EXPECT_EQ(size, 21);

    PDFSigner signer;
    EXPECT_EQ(signer.setSigPos(0, {1, 1, 9, 9}), 211U);
    // Both ends of the range 0 to 102,400 are accepted, and one step beyond either is refused.
    EXPECT_EQ(signer.set_event_cert_size(0), 0);
    EXPECT_EQ(signer.set_event_cert_size(102'400), 0);
    EXPECT_EQ(signer.set_event_cert_size(-1), 231);
    EXPECT_EQ(signer.set_event_cert_size(102'401), 231);
    // The library copies as many bytes as it is told.
    const std::string data(4'194'304, 'x');
    // The buffer really holds 4,194,304 bytes, so even the refused length describes existing
    // memory. One byte less is the largest length accepted; pages -1 and 0 pass, -2 does not.
    const auto image = [&](int page, int bytes) { return ImageAnnot{data.data(), bytes, 2, {1, 1, 9, 9}, page}; };
    EXPECT_EQ(signer.pushImageAnnot(image(-1, 4'194'303)), 0U);
    EXPECT_EQ(signer.pushImageAnnot(image(0, 10)), 0U);
    EXPECT_EQ(signer.pushImageAnnot(image(-2, 10)), 226U);
    EXPECT_EQ(signer.pushImageAnnot(image(1, 4'194'304)), 227U);
    const std::string code(102'400, 'c');
    MATRIX_CODE_TYPE type = MATRIX_CODE_TYPE_1;
    EXPECT_EQ(signer.setMatrixCodeMessage(code.data(), 102'400, type, 1, PDFRect{1, 1, 9, 9}), 602U);
    EXPECT_EQ(signer.setMatrixCodeMessage(code.data(), 102'400, type, 1, "key", 3), 0U);
    // The message is short here, so the 33-byte key is what gets refused; the 3-byte key above was
    // accepted.
    EXPECT_EQ(signer.setMatrixCodeMessage(code.data(), 10, type, 1, code.data(), 33), 508U);

    PDFValidator validator(SIG_FMT_ALL);
    int count = 0;
    EXPECT_EQ(validator.getSigCount(&count), 309U);
    Validation validation(contract());
    int format = 0;
    // The contract carries no signature, so index 0 is already past the end.
    EXPECT_EQ(validation.validator.getSigFormat(0, &format), 307U);
    char id[32];
    int id_size = 32;
    int second_size = 32;
    EXPECT_EQ(validation.validator.getDocID(id, id_size, id, second_size), 121U);
}

TEST(ExportedCalls, PagesCountFromEitherEnd) {
    // The contract has two pages: 1 and -2 name the first, 2 and -1 the last, and 3 and -3 fall
    // outside. The validator reports the page counted from 0.
    const struct {
        int page;
        unsigned code;
        int index;
    } cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 211, -1}, {-1, 0, 1}, {-2, 0, 0}, {-3, 211, -1}};
    for (const auto& c : cases) {
        Signing signing(contract(), {.format = SIG_FMT_VEMO2, .page = c.page});
        ASSERT_EQ(signing.sign(), c.code) << c.page;
        if (c.code == 0) {
            EXPECT_EQ(Validation(signing.output()).signatures().at(0).page, c.index) << c.page;
        }
    }
    // An empty rectangle gives the signature no place, which the generation reports.
    Signing unplaced(contract(), {.rect = {}});
    EXPECT_EQ(unplaced.generate(), 230U);
}

}  // namespace
