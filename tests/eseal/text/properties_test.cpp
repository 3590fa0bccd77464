#include <gmock/gmock.h>

#include "eseal/protected_password.h"
#include "seal_properties.h"

using namespace eseal;

namespace {

SealPropertySet sample() {
    SealPropertySet p;
    p.signatureData = std::string(300, 's');
    p.picHash = Bytes(70000, 0xAB);
    p.headerLength = 3;
    p.sHeader = "AQID";
    p.m_sNote = "note";
    p.m_signType = 4;
    p.m_bSignFontSize = 1;
    p.m_sBookmarkName = "VEMO_2";
    p.m_iDisPercent = 150;
    p.m_iVersion = 2;
    p.m_ulViewState = 0x40001;
    return p;
}

}  // namespace

TEST(SealProperties, StreamKeepsEveryFieldAndEachLengthForm) {
    const Bytes stream = sample().stream();
    // A one-byte, a three-byte and a seven-byte length prefix.
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1] | stream[2] << 8, 300);
    EXPECT_EQ(SealPropertySet::from_stream(stream).stream(), stream);
    const auto back = SealPropertySet::from_stream(stream);
    EXPECT_EQ(back.picHash.size(), 70000U);
    EXPECT_EQ(back.m_ulViewState, 0x40001U);
    EXPECT_EQ(back.m_sBookmarkName, "VEMO_2");
}

TEST(SealProperties, AShortOrTruncatedStreamKeepsTheDefaultsOfWhatItLacks) {
    const Bytes stream = sample().stream();
    SealPropertySet defaults;
    defaults.m_iVersion = 7;
    for (size_t size = 0; size < stream.size(); ++size) {
        const auto p = SealPropertySet::from_stream(ByteView(stream).first(size), defaults);
        EXPECT_EQ(p.m_ulViewState, 0U) << size;
        EXPECT_TRUE(p.m_iVersion == 7 || p.m_iVersion == 2) << size;
        EXPECT_TRUE(p.signatureData.empty() || p.signatureData == sample().signatureData) << size;
    }
    // A length that points past the end reads nothing of that field.
    Bytes lying = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    EXPECT_EQ(SealPropertySet::from_stream(lying).signatureData, "");
}

TEST(ProtectedPassword, IsNeverStoredInClearAndOldClearOnesStillLoad) {
    namespace pw = protected_password;
    const auto stored = pw::stored_form("Geheim-12345");
    ASSERT_TRUE(stored);
    EXPECT_THAT(*stored, testing::Not(testing::HasSubstr("Geheim")));
    EXPECT_NE(pw::stored_form("Geheim-12345"), stored) << "a fresh IV each time";
    EXPECT_EQ(pw::from_stored_form(*stored), "Geheim-12345");
    EXPECT_EQ(pw::from_stored_form("clear-from-before"), "clear-from-before");
    EXPECT_EQ(pw::stored_form(""), "");

    std::string tampered = *stored;
    char& inside = tampered[tampered.size() / 2];
    inside = inside == 'A' ? 'B' : 'A';
    EXPECT_EQ(pw::from_stored_form(tampered), "");
    EXPECT_EQ(pw::configured().size(), 12U);
    EXPECT_EQ(pw::configured(), pw::configured());
}

TEST(SealProperties, BagNamesEveryPropertyWithTheNoteInBase64AndTheSignTypeAsText) {
    const PropertyBag bag = sample().bag();
    ASSERT_EQ(bag.size(), 22U);
    EXPECT_EQ(bag.front(), (std::pair<std::string, BagValue>{kBagVersionName, kBagVersion}));
    const auto value = [&](const std::string& name) {
        const auto found = std::ranges::find(bag, name, &std::pair<std::string, BagValue>::first);
        return found == bag.end() ? BagValue() : found->second;
    };
    EXPECT_EQ(value("m_sNote"), BagValue(std::string("bm90ZQ==")));
    EXPECT_EQ(value("m_signType"), BagValue(std::string("4")));
    EXPECT_EQ(value("m_bSignFontSize"), BagValue(true));
    EXPECT_EQ(value("m_iDisPercent"), BagValue(int32_t{150}));
    EXPECT_EQ(SealPropertySet::from_bag(bag, SealPropertySet()).stream(), sample().stream());

    // No header length, no header.
    SealPropertySet headless = sample();
    headless.headerLength = 0;
    EXPECT_EQ(std::get<std::string>(headless.bag()[4].second), "");
}

TEST(SealProperties, ABagOfAnotherVersionHoldsNoSealAndMissingPropertiesTakeTheBagsDefaults) {
    SealPropertySet current = sample();
    current.m_sNote = "mine";
    PropertyBag other = sample().bag();
    other.front().second = int32_t{0x00020000};
    EXPECT_EQ(SealPropertySet::from_bag(other, current).stream(), current.stream());

    // Without a version the bag counts as 1.0; what it lacks, or holds as another kind, takes the bag's default.
    const PropertyBag sparse = {{"signatureData", std::string("s")},
                                {"m_signType", std::string("x5")},
                                {"m_iDisWidth", std::string("wide")},
                                {"m_iDisHeight", int32_t{70000}}};
    const auto p = SealPropertySet::from_bag(sparse, current);
    EXPECT_EQ(p.signatureData, "s");
    EXPECT_EQ(p.m_sNote, "");
    EXPECT_EQ(p.m_signType, -1);
    EXPECT_EQ(p.m_iDisWidth, 0);
    EXPECT_EQ(p.m_iDisHeight, 0);
    EXPECT_EQ(p.m_bSignFontColor, 0) << "the bag's default differs from a new seal's";
    EXPECT_EQ(p.m_bSignPicInfo, 0);
    EXPECT_EQ(p.m_bPrintESeal, 1);
    EXPECT_EQ(p.m_iMaxPrintCount, -1);
    EXPECT_EQ(p.m_iVersion, 1);
    EXPECT_EQ(p.picHash, current.picHash) << "an empty picture hash keeps the bytes held";
}
