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
    EXPECT_EQ(signer.getDocContent(content.data(), size), 301U);
    EXPECT_EQ(signer.getDocHash(content.data(), size), 301U);
    EXPECT_EQ(signer.addSignature(value.data(), 5), 115U);
    EXPECT_EQ(signer.saveToMemory(nullptr, saved), 201U);
    EXPECT_EQ(signer.generateOutputDoc(), 202U);

    Signing signing(source, {});
    EXPECT_EQ(signing.signer.addSignature(value.data(), 0), 214U);
    ASSERT_EQ(signing.generate(), 0U);
    EXPECT_EQ(signing.signer.generateOutputDoc(), 221U);

    size = 0;
    EXPECT_EQ(signing.signer.getDocContent(content.data(), size), 5U);
    EXPECT_GT(size, static_cast<int>(source.size()));
    EXPECT_EQ(signing.signer.getDocContent(nullptr, size), 5U);
    size = 19;
    EXPECT_EQ(signing.signer.getDocHash(content.data(), size), 4U);
    EXPECT_EQ(size, 20);
    int range[4] = {};
    int count = 3;
    EXPECT_EQ(signing.signer.getDocByteRange(range, count), 5U);
    EXPECT_EQ(count, 4);

    // Only what the room takes is written; the saving waits for a value that fits.
    const std::string too_long(100'000, 'v');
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
