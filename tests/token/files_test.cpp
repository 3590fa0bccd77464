/*
 * Drives the SKF file calls on a simulated token and checks the status codes as well as what the
 * token was told and what it kept. The fixture supplies the open application handle, app, and the
 * bench, whose control call makes the token refuse or quietly drop chosen commands. Tests that
 * look at commands take the log once before the step under test, so that earlier traffic does not
 * count. Several tests list or reopen through a second handle, because a list that is right in one
 * handle proves little about the token itself.
 */
#include <gmock/gmock.h>

#include "token_fixture.h"

using namespace token_test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class Files : public TokenTest {
protected:
    // Hands back the status instead of asserting it, so that the same helper serves tests that
    // expect a refusal.
    uint32_t create(HAPPLICATION application, const char* name, uint32_t size = 16) {
        return SKF_CreateFile(application, name, size, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT);
    }

    // The length goes in as the room and comes back as the bytes read, so the result is cut to it:
    // a read of 100 with 10 left gives 10 bytes. A failed read gives an empty result, and its code
    // goes to *result.
    Bytes read(HAPPLICATION application, const char* name, uint32_t offset, uint32_t size, uint32_t* result) {
        Bytes bytes(size);
        uint32_t length = size;
        *result = SKF_ReadFile(application, name, offset, size, bytes.data(), &length);
        bytes.resize(*result == SAR_OK ? length : 0);
        return bytes;
    }

    // Adds each comparison as 0 or 1. It takes the log, so commands counted here are gone for a
    // later look.
    size_t count_commands(const std::string& prefix) {
        size_t count = 0;
        for (const auto& command : bench.take_commands())
            count += command.bytes.starts_with(prefix);
        return count;
    }
};

}  // namespace

TEST_F(Files, KeepTheirNamesRightsAndContent) {
    const std::string longest(32, 'n');
    ASSERT_EQ(SKF_CreateFile(app, longest.c_str(), 600, SECURE_USER_ACCOUNT, SECURE_ADM_ACCOUNT), SAR_OK);
    // One character over the 32 that the name above just fills.
    EXPECT_EQ(SKF_CreateFile(app, (longest + "n").c_str(), 1, 0xFF, 0xFF), SAR_NAMELENERR);
    EXPECT_EQ(SKF_CreateFile(app, longest.c_str(), 1, 0xFF, 0xFF), SAR_FILE_ALREADY_EXIST);
    // 65535 is the largest size that two bytes can say, and the creation command carries the size
    // in two bytes.
    EXPECT_EQ(SKF_CreateFile(app, "huge", 65536, 0xFF, 0xFF), SAR_INVALIDPARAMERR);

    FILEATTRIBUTE info{};
    ASSERT_EQ(SKF_GetFileInfo(app, longest.c_str(), &info), SAR_OK);
    // Reads 32 characters by count, so the check does not depend on a terminator after a name of
    // full length.
    EXPECT_EQ(std::string(info.FileName, 32), longest);
    EXPECT_EQ(info.FileSize, 600u);
    EXPECT_EQ(info.ReadRights, SECURE_USER_ACCOUNT);
    EXPECT_EQ(info.WriteRights, SECURE_ADM_ACCOUNT);

    ASSERT_EQ(create(app, "data", 600), SAR_OK);
    // Neighbouring bytes differ and the pattern repeats after 256, not 255, so a piece of 255
    // bytes put at the wrong offset shows up in the comparison.
    Bytes pattern(600);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7);
    bench.take_commands();
    ASSERT_EQ(SKF_WriteFile(app, "data", 0, pattern.data(), 600), SAR_OK);
    std::vector<std::string> writes;
    // Ten digits are five bytes: the command's four, whose last two hold the offset, and the
    // length. The third piece starts at 510, hex 01FE, and has 600 - 510 = 90 bytes, hex 5A.
    for (const auto& command : bench.take_commands())
        if (command.bytes.starts_with("00D6"))
            writes.push_back(command.bytes.substr(0, 10));
    EXPECT_THAT(writes, ElementsAre("00D60000FF",
                                    "00D600FF"
                                    "FF",
                                    "00D601FE5A"))
        << "255, 255 and 90 bytes";
    uint32_t result = 0;
    EXPECT_EQ(read(app, "data", 0, 600, &result), pattern);
    // A read past the end is cut short, here to 10 bytes, while a write is refused whole: 590 + 11
    // = 601 is one byte too many.
    EXPECT_EQ(read(app, "data", 590, 100, &result), Bytes(pattern.end() - 10, pattern.end())) << "the rest";
    EXPECT_EQ(SKF_WriteFile(app, "data", 590, pattern.data(), 11), SAR_WRITEFILEERR) << "past the end";
    read(app, "data", 601, 1, &result);
    EXPECT_EQ(result, SAR_READFILEERR);

    uint32_t length = 7;
    EXPECT_EQ(SKF_ReadFile(app, "data", 0, 0, pattern.data(), &length), SAR_OK);
    EXPECT_EQ(length, 7u) << "untouched";
    EXPECT_EQ(SKF_WriteFile(app, "data", 0, pattern.data(), 0), SAR_INDATALENERR);
    EXPECT_THAT(files(app), ElementsAre(longest, "data"));
}

/// A token that acknowledges a write that it did not make: the call fails, whichever piece it was, instead of
/// reporting success. A file that the user may write and not read is written unchecked.
TEST_F(Files, AWriteTheTokenDidNotMakeFails) {
    ASSERT_EQ(create(app, "data", 600), SAR_OK);
    const Bytes first(600, 0x11), second(600, 0x22);
    // The number tells how many matching writes pass before one is dropped: with 1, bytes 0 to 254
    // are written and the piece at 255 is lost.
    for (int piece = 0; piece < 3; ++piece) {
        // Puts 0x11 back everywhere first. Bytes left at 0x22 by the round before would hide a
        // dropped piece, since they would already match the second content.
        ASSERT_EQ(SKF_WriteFile(app, "data", 0, first.data(), 600), SAR_OK);
        bench.control("ignore-after " + std::to_string(piece) + " 00D6");
        EXPECT_EQ(SKF_WriteFile(app, "data", 0, second.data(), 600), SAR_WRITEFILEERR) << piece;
    }
    ASSERT_EQ(SKF_WriteFile(app, "data", 0, second.data(), 600), SAR_OK);
    uint32_t result = 0;
    EXPECT_EQ(read(app, "data", 0, 600, &result), second);

    ASSERT_EQ(SKF_CreateFile(app, "drop box", 16, SECURE_ADM_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);
    EXPECT_EQ(SKF_WriteFile(app, "drop box", 0, first.data(), 16), SAR_OK);
    read(app, "drop box", 0, 16, &result);
    EXPECT_NE(result, SAR_OK) << "the user may not read it";
}

/// A token that acknowledges a file that it did not make: the call fails and lists no file, where it listed one that
/// could be neither read nor written.
TEST_F(Files, AFileTheTokenDidNotMakeIsNotListed) {
    // An empty file has no content that could be read back and compared, so its loss must be
    // noticed by other means.
    for (const uint32_t size : {0u, 16u}) {
        bench.control("ignore 84E00200");
        EXPECT_EQ(SKF_CreateFile(app, "data", size, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_WRITEFILEERR)
            << size;
        EXPECT_THAT(files(app), IsEmpty()) << size;
    }
    // The same name works at once, so the failed attempts left no record of it behind.
    ASSERT_EQ(SKF_CreateFile(app, "data", 16, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);
    uint32_t result = 0;
    EXPECT_EQ(read(app, "data", 0, 16, &result), Bytes(16, 0));
}

TEST_F(Files, SurviveOtherHandlesAndAFailedIndexRead) {
    // Opened before the file exists, so whatever this handle learned at opening is out of date by
    // the time it lists.
    const HAPPLICATION earlier = open_app();
    ASSERT_EQ(create(app, "made-by-a"), SAR_OK);
    bench.control("fail 00B00002");  // the next read of the index, through the earlier handle
    uint32_t size = 0;
    EXPECT_EQ(SKF_EnumFiles(earlier, nullptr, &size), SAR_READFILEERR) << "not what it knew before";
    EXPECT_THAT(files(app), ElementsAre("made-by-a")) << "nothing deleted after the failed read";
    EXPECT_THAT(files(earlier), ElementsAre("made-by-a")) << "seen through the handle opened before";
    SKF_CloseApplication(earlier);
}

TEST_F(Files, ReuseTheirRecordsWithoutLosingOthers) {
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(create(app, name), SAR_OK);
    // One deletion comes before the reopening and one after it, with b between the two, so that
    // creating d meets both kinds of freed record.
    ASSERT_EQ(SKF_DeleteFile(app, "a"), SAR_OK);
    SKF_CloseApplication(app);
    app = open_app();
    ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, nullptr), SAR_OK);
    ASSERT_EQ(SKF_DeleteFile(app, "c"), SAR_OK);
    ASSERT_EQ(create(app, "d"), SAR_OK);
    SKF_CloseApplication(app);
    app = open_app();
    EXPECT_THAT(files(app), ElementsAre("b", "d"));
    uint32_t result = 0;
    read(app, "b", 0, 16, &result);
    EXPECT_EQ(result, SAR_OK);
    EXPECT_EQ(SKF_DeleteFile(app, "a"), SAR_FILE_NOT_EXIST);
}

TEST_F(Files, AreSixteenAtMost) {
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(create(app, ("f" + std::to_string(i)).c_str(), 1), SAR_OK) << i;
    EXPECT_EQ(create(app, "f16", 1), SAR_NO_ROOM);
    ASSERT_EQ(SKF_DeleteFile(app, "f0"), SAR_OK);
    // Here 15 files are left, yet the limit of 16 still holds for this handle.
    EXPECT_EQ(create(app, "f16", 1), SAR_NO_ROOM) << "a deletion counts until the application is opened again";
    SKF_CloseApplication(app);
    app = open_app();
    EXPECT_EQ(create(app, "f16", 1), SAR_OK);
}

TEST_F(Files, ThatTheIndexDoesNotKnowAreDeleted) {
    ASSERT_EQ(create(app, "kept"), SAR_OK);
    // The digits after 00D6 are an offset, hex 26 or 38, so the record of "kept" is not hit. The
    // file itself exists by then, and has to be deleted again when its record cannot be written.
    bench.control("fail 00D60026");  // the index record of the next file, the second
    EXPECT_EQ(create(app, "lost"), SAR_WRITEFILEERR) << "rolled back";
    EXPECT_THAT(files(app), ElementsAre("kept"));
    EXPECT_EQ(create(app, "lost"), SAR_OK) << "its id is free again";
    EXPECT_THAT(files(app), ElementsAre("kept", "lost"));
}

TEST_F(Files, AreMadeWithTheCommandMac) {
    ASSERT_EQ(SKF_CreateFile(app, "first", 256, SECURE_USER_ACCOUNT, SECURE_ADM_ACCOUNT), SAR_OK);
    std::vector<std::string> creations;
    for (const auto& command : bench.take_commands())
        if (command.bytes.starts_with("84E002"))
            creations.push_back(command.bytes);
    // Hex 17 announces 23 bytes of data, the lines below: 7 + 2 + 8 + 2 + 4. In the first of them
    // 0100 is the size, 256. The last four depend on the challenge, so whole commands compare only
    // while that is fixed.
    EXPECT_THAT(creations, ElementsAre("84E0020017"
                                       "01100100000000"
                                       "3112"
                                       "1010101010101010"
                                       "0000"
                                       "DF516730"))
        << "under the challenge " << kChallenge;
}

TEST_F(Files, ListEmpty) {
    uint32_t size = 0;
    ASSERT_EQ(SKF_EnumFiles(app, nullptr, &size), SAR_OK);
    // A list is names with a zero after each and one more zero at the end; without names that last
    // one remains.
    EXPECT_EQ(size, 1u);
    EXPECT_THAT(files(app), IsEmpty());
}
