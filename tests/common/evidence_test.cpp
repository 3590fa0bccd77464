/*
 * Checks that evidence JSON comes through CertOID unchanged, and that the parsers for evidence and
 * for logotypes each refuse the other's text.
 */
#include <gtest/gtest.h>

#include "evidence/cert_oid.h"
#include "platform/text.h"

namespace {

// Compared byte for byte with the output of write_cert_oid(), so the order of keys and the choice
// of quoted or bare numbers matter.
constexpr char kEvidence[] =
    R"({"BioFeature":{"FingerPrint":{"Data":"QQ==","Format":"BMP","Hash":"0F"},"Script":{"Color":"0000FF","Count":"2",)"
    R"("Data":"eJw=","Device":{"DeviceName":"屏","Height":400,"PressMax":"1023","SampleRate":"100","SerialNumber":"",)"
    R"("Width":800},"RefHeight":60,"RefWidth":120,"Width":"400"}},"DocHash":{"Algorithm":"SM3","Value":"AB"},)"
    R"("DocID":"D1","Media":[{"Hash":"CD","Position":1,"SubType":"2","Type":"1"}],"Signer":"張誠"})";
constexpr char kLogotype[] = R"({"subjectlogo":{"meidatype":"image/gif","uri":[{"image":"R0lG"}]},"otherlogos":[]})";

TEST(Evidence, IsReadFromEitherEncodingAndWrittenAsItWas) {
    // The last byte of 誠 in GBK is a backslash.
    for (const std::string& text : {std::string(kEvidence), platform::to_gbk(kEvidence)}) {
        CertOID record;
        // GBK has to be converted before parsing, or that backslash would escape the closing quote
        // of Signer. The output is UTF-8 in both cases.
        ASSERT_TRUE(CertOIDParser::parse_cert_oid(record, text));
        EXPECT_EQ(record.BioFeature.Script.Device.Width, 800);
        EXPECT_EQ(write_cert_oid(record), kEvidence);
    }
}

TEST(Evidence, IsToldFromALogotypeAndFromWhatIsNeither) {
    // This DocID shows that a refused text leaves the record alone, even the last one, where a
    // good DocID comes with a bare number in Media.
    CertOID record{.DocID = "kept"};
    for (const char* text : {"", "{", "[]", kLogotype, R"({"BioFeature":{"Script":{"RefWidth":"1"}}})",
                             R"({"BioFeature":{},"DocID":"new","Media":[1]})"})
        EXPECT_FALSE(CertOIDParser::parse_cert_oid(record, text)) << text;
    EXPECT_EQ(record.DocID, "kept");

    EXPECT_FALSE(CertOIDParser::parse_logotype(record, kEvidence));
    EXPECT_FALSE(CertOIDParser::parse_logotype(record, R"({"subjectlogo":{"uri":{}}})"));
    ASSERT_TRUE(CertOIDParser::parse_logotype(record, kLogotype));
    // The record holds image directly, though the text nests it in the uri list.
    EXPECT_EQ(record.subjectlogo.meidatype, "image/gif");
    EXPECT_EQ(record.subjectlogo.image, "R0lG");
}

}  // namespace
