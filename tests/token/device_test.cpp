/*
 * Tests the token library through its exported SKF functions, against a token that Bench plugs in,
 * pulls out and controls. Plain tests make their own connections, while those on TokenTest start
 * with a device and an application that the fixture has opened. Many steps depend on what earlier
 * ones left on the token, such as the tries that remain or the current PIN, so their order
 * matters. What the library traced is read back from its log in the temporary folder.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <thread>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/programs.h"
#include "token_fixture.h"

using namespace token_test;
using testing::ElementsAre;

namespace {

// A log that cannot be read counts as empty, so the test fails on the missing text.
std::string log_text() {
    return to_text(platform::read_file(platform::temp_folder() / "gmtoken.txt").value_or(Bytes()));
}

}  // namespace

TEST(TokenLibrary, ExportsTheSeventyEightFunctions) {
    const auto symbols =
        support::run({"nm", "-D", "--defined-only", (support::built_program_folder() / "libGmToken.so")});
    ASSERT_EQ(symbols.status, 0);
    size_t count = 0;
    // "T" marks a defined function that is visible outside the library. Each matching line adds
    // one, so a function too many fails the test just as a missing one does.
    for (const std::string& line : platform::split(symbols.output, "\n"))
        count += line.find(" T SKF_") != std::string::npos;
    EXPECT_EQ(count, 78u);
}

TEST(TokenLibrary, TracesEachCallInAScopeOfItsThread) {
    // Null arguments make these calls fail without any token, and they must be traced all the
    // same.
    EXPECT_EQ(SKF_GetDevState(nullptr, nullptr), SAR_INVALIDPARAMERR);
    EXPECT_EQ(SKF_LockDev(nullptr, 100), SAR_INVALIDPARAMERR);
    EXPECT_EQ(SKF_UnlockDev(nullptr), SAR_INVALIDPARAMERR);
    const std::string log = log_text();
    EXPECT_THAT(log, testing::ContainsRegex("\\[0x[0-9a-f]+\\]Enter _SKF_GetDevState"));
    // A null name is traced as (null) and a null pointer as 0x0.
    EXPECT_THAT(log, testing::HasSubstr("]Enter _SKF_GetDevState((null), 0x0)\r\n"));
    EXPECT_THAT(log, testing::HasSubstr("]\tExit _SKF_GetDevState((null), 0x0), return a000006\r\n"))
        << "one tab deeper than its Enter line, and the code in hexadecimal";
    EXPECT_THAT(log, testing::HasSubstr("]\tExit _SKF_LockDev(0x0, 100)\r\n")) << "the lock calls show no result";
    EXPECT_THAT(log, testing::HasSubstr("]\tExit _SKF_UnlockDev(0x0)\r\n"));
}

TEST(TokenDevices, AreListedUntilTheyGoAndComeBackWithTheirData) {
    Bench bench;
    ASSERT_BENCH_READY(bench);
    uint32_t size = 0;
    // Without a buffer the call only tells the size: 25 characters of the name, its zero, and the
    // zero that ends the list make 27.
    ASSERT_EQ(SKF_EnumDev(1, nullptr, &size), SAR_OK);
    EXPECT_EQ(size, 27u);
    // Filled with 'x', so both zeros at the end must come from the call.
    std::string list(size, 'x');
    ASSERT_EQ(SKF_EnumDev(1, list.data(), &size), SAR_OK);
    EXPECT_EQ(list, std::string(kReaderName) + '\0' + '\0');
    char small[4] = "ab";
    size = sizeof small;
    EXPECT_EQ(SKF_EnumDev(1, small, &size), SAR_OK) << "a small buffer is no error";
    EXPECT_EQ(size, 27u);
    EXPECT_STREQ(small, "ab") << "and is left alone";
    // Lists again and again for three seconds, so a token that dropped out of even one of these
    // listings would fail the test.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
         std::chrono::steady_clock::now() < until;)
        ASSERT_THAT(Bench::listed(), ElementsAre(kReaderName)) << "each listing follows a new scan";

    DEVHANDLE device = nullptr;
    ASSERT_EQ(SKF_ConnectDev(kReaderName, &device), SAR_OK);
    ASSERT_EQ(authenticate(device), SAR_OK);
    HAPPLICATION app = nullptr;
    ASSERT_EQ(SKF_CreateApplication(device, "kept", kAdminPin, kTries, kUserPin, kTries, SECURE_ANYONE_ACCOUNT, &app),
              SAR_OK);
    ASSERT_EQ(SKF_CreateFile(app, "note", 5, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);
    ASSERT_EQ(SKF_WriteFile(app, "note", 0, reinterpret_cast<const uint8_t*>("hello"), 5), SAR_OK);

    // Both open handles now report the removal. The list shrinks to its final zero, hence size 1,
    // and the device handle can still be closed.
    bench.unplug();
    DEVINFO info{};
    EXPECT_EQ(SKF_GetDevInfo(device, &info), SAR_DEVICE_REMOVED);
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, nullptr), SAR_DEVICE_REMOVED);
    size = 0;
    EXPECT_EQ(SKF_EnumDev(1, nullptr, &size), SAR_OK);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(SKF_DisConnectDev(device), SAR_OK);

    bench.plug_in();
    // The old handles are not used again: the application is found by its name on a new
    // connection. Its file was made readable for anyone, so no PIN is needed.
    ASSERT_EQ(SKF_ConnectDev(kReaderName, &device), SAR_OK);
    ASSERT_EQ(SKF_OpenApplication(device, "kept", &app), SAR_OK);
    uint8_t read[5] = {};
    uint32_t read_size = sizeof read;
    ASSERT_EQ(SKF_ReadFile(app, "note", 0, 5, read, &read_size), SAR_OK);
    EXPECT_EQ(to_text(ByteView(read, read_size)), "hello");
    SKF_DisConnectDev(device);
}

TEST(TokenDevices, DescribeThemselves) {
    Bench bench;
    ASSERT_BENCH_READY(bench);
    DEVHANDLE device = nullptr;
    ASSERT_EQ(SKF_ConnectDev(kReaderName, &device), SAR_OK);
    DEVINFO info{};
    ASSERT_EQ(SKF_GetDevInfo(device, &info), SAR_OK);
    EXPECT_STREQ(info.Manufacturer, "Harlen");
    EXPECT_STREQ(info.Label, "TORVEX");
    EXPECT_EQ(std::string(info.SerialNumber).size(), 16u) << "eight bytes";
    EXPECT_EQ(info.FirmwareVersion.major, 1);
    EXPECT_EQ(info.FirmwareVersion.minor, 2);
    EXPECT_EQ(uint32_t{info.AlgSymCap}, SGD_SM1_ECB | SGD_SM1_CBC | SGD_SSF33_ECB);
    EXPECT_EQ(uint32_t{info.AlgAsymCap}, SGD_RSA | SGD_SM2_1 | SGD_SM2_2 | SGD_SM2_3);
    EXPECT_EQ(uint32_t{info.DevAuthAlgId}, SGD_SSF33_ECB);

    // 32 characters are the limit: 33 are refused, and exactly 32 are kept whole.
    const std::string label(32, 'L');
    EXPECT_EQ(SKF_SetLabel(device, (label + "L").c_str()), SAR_NAMELENERR);
    ASSERT_EQ(SKF_SetLabel(device, label.c_str()), SAR_OK);
    ASSERT_EQ(SKF_GetDevInfo(device, &info), SAR_OK);
    // The length is given because a label of 32 characters may leave no room for a closing zero.
    EXPECT_EQ(std::string(info.Label, 32), label);
    DEVHANDLE other = nullptr;
    ASSERT_EQ(SKF_ConnectDev(kReaderName, &other), SAR_OK);
    // The first connection must see the new label, so the label has to be read from the token and
    // not remembered for each connection.
    ASSERT_EQ(SKF_SetLabel(other, "relabelled"), SAR_OK);
    ASSERT_EQ(SKF_GetDevInfo(device, &info), SAR_OK);
    EXPECT_STREQ(info.Label, "relabelled") << "set through another connection";
    SKF_DisConnectDev(other);

    // Starts at 9, which is neither answer, so the call must have written the 1. A well-formed
    // name with no token behind it gives 0 and no error.
    uint32_t state = 9;
    EXPECT_EQ(SKF_GetDevState(kReaderName, &state), SAR_OK);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(SKF_GetDevState("ZN USB TOKEN TORVEX 01 00", &state), SAR_OK);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(SKF_GetDevState(kReaderName, nullptr), SAR_INVALIDPARAMERR);
    EXPECT_EQ(SKF_ConnectDev("no such token", &device), SAR_DEVICE_REMOVED);
    SKF_DisConnectDev(device);
    // A closed handle is invalid, which differs from SAR_DEVICE_REMOVED, the answer for an open
    // handle whose token is gone.
    EXPECT_EQ(SKF_GetDevInfo(device, &info), SAR_INVALIDHANDLEERR) << "disconnected";
    EXPECT_EQ(SKF_Transmit(nullptr, nullptr, 0, nullptr, nullptr), SAR_NOTSUPPORTYETERR);
}

TEST_F(TokenTest, ChangesItsDeviceKeyOnlyForAnAuthenticatedCaller) {
    const Bytes key = from_hex("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF").value();
    // The key must be 16 bytes. The wrong length is refused without costing the caller its
    // authentication, as the next call shows.
    EXPECT_EQ(SKF_ChangeDevAuthKey(device, key.data(), 8), SAR_INVALIDPARAMERR);
    ASSERT_EQ(SKF_ChangeDevAuthKey(device, key.data(), 16), SAR_OK);
    // A successful change ends the authentication, so the same call now fails until the caller
    // authenticates with the new key.
    EXPECT_EQ(SKF_ChangeDevAuthKey(device, key.data(), 16), SAR_USER_NOT_LOGGED_IN) << "the token was reset";
    EXPECT_EQ(authenticate(device), SAR_INDATAERR) << "the old key";
    EXPECT_EQ(authenticate(device, to_hex(key)), SAR_OK);
}

class Pins : public TokenTest {};

TEST_F(Pins, TravelAsProofsAndCountDownToLocked) {
    ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, nullptr), SAR_OK);
    std::vector<std::string> verifies;
    // 0020 opens the ISO 7816 command VERIFY. After the length byte, hexadecimal 10 for 16 bytes,
    // comes a proof in place of the PIN's own characters.
    for (const auto& command : bench.take_commands())
        if (command.bytes.starts_with("0020"))
            verifies.push_back(command.bytes);
    EXPECT_THAT(verifies, testing::Contains("0020000010"
                                            "3C61844EC237B5B7599FFD802423CF02"));

    // 99 is no possible answer, so every count must have been written by the call. The right PIN
    // was given just before, so the three wrong ones count down from the full number of tries.
    uint32_t retries = 99;
    for (uint32_t left : {2u, 1u, 0u}) {
        EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "wrong-pin", &retries), SAR_PIN_INCORRECT);
        EXPECT_EQ(retries, left);
    }
    // With no tries left even the right PIN is refused, and the count is still written.
    retries = 99;
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, &retries), SAR_PIN_LOCKED) << "blocked";
    EXPECT_EQ(retries, 0u);
    uint32_t most = 0, left = 9;
    int32_t default_pin = 0;
    ASSERT_EQ(SKF_GetPINInfo(app, USER_TYPE, &most, &left, &default_pin), SAR_OK);
    EXPECT_EQ(most, kTries);
    EXPECT_EQ(left, 0u);
    // Being locked does not matter here: the PIN is still the one that the application was made
    // with. The flag falls to 0 once the PIN has been changed.
    EXPECT_EQ(default_pin, 1);

    // The administrator's PIN lifts the lock and sets a new user PIN in one call.
    ASSERT_EQ(SKF_UnblockPIN(app, kAdminPin, "654321", &retries), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "654321", &retries), SAR_OK);
    ASSERT_EQ(SKF_ChangePIN(app, USER_TYPE, "654321", "abcdef", &retries), SAR_OK);
    ASSERT_EQ(SKF_GetPINInfo(app, USER_TYPE, &most, &left, &default_pin), SAR_OK);
    EXPECT_EQ(default_pin, 0) << "changed";
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "abcdef", &retries), SAR_OK);
}

/// A token that acknowledges a PIN change and keeps the old PIN: the call fails, and the PIN kept for this handle is
/// still the one that the token takes.
TEST_F(Pins, AChangeTheTokenDidNotMakeFails) {
    uint32_t retries = 99;
    bench.control("ignore 0024");
    // The token's acknowledgement looks like success, so the library has to find out in another
    // way that the old PIN still holds.
    EXPECT_EQ(SKF_ChangePIN(app, USER_TYPE, kUserPin, "abcdef", &retries), SAR_FAIL);
    HCONTAINER container = nullptr;
    // No PIN is verified between the failed change and this call, so it would fail if the library
    // had already put "abcdef" in place of the kept PIN.
    EXPECT_EQ(SKF_CreateContainer(app, "made", &container), SAR_OK) << "with the PIN that the token kept";
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, &retries), SAR_OK);
    // The bench ignored only the one command, so this change takes effect. Deleting the container
    // then needs the new PIN to be the kept one.
    ASSERT_EQ(SKF_ChangePIN(app, USER_TYPE, kUserPin, "abcdef", &retries), SAR_OK);
    EXPECT_EQ(SKF_DeleteContainer(app, "made"), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "abcdef", &retries), SAR_OK);
}

TEST_F(Pins, AreRefusedWhenTooShortOrOfNoKind) {
    // Five characters are too few; six, as in "654321", are accepted elsewhere. The length error
    // is not SAR_PIN_INCORRECT, and the count of tries may be left out.
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "12345", nullptr), SAR_PIN_LEN_RANGE);
    EXPECT_EQ(SKF_ChangePIN(app, USER_TYPE, kUserPin, "12345", nullptr), SAR_PIN_LEN_RANGE);
    EXPECT_EQ(SKF_UnblockPIN(app, "12345", kUserPin, nullptr), SAR_PIN_LEN_RANGE);
    // 2 is neither the administrator's type, 0, nor the user's, 1.
    EXPECT_EQ(SKF_GetPINInfo(app, 2, nullptr, nullptr, nullptr), SAR_INVALIDPARAMERR);
    DEVHANDLE other = nullptr;
    ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &other), SAR_OK);
    HAPPLICATION short_pins = nullptr;
    EXPECT_EQ(SKF_CreateApplication(other, "short", "12345", 3, kUserPin, 3, SECURE_ANYONE_ACCOUNT, &short_pins),
              SAR_PIN_LEN_RANGE);
    SKF_DisConnectDev(other);
}

TEST_F(Pins, AreTakenWhole) {
    const std::string long_pin(1000, 'A');
    // Has the length and the first 256 characters of the real PIN, so a library that cut PINs
    // there would wrongly accept it.
    const std::string same_start = std::string(256, 'A') + std::string(744, 'B');
    uint32_t retries = 0;
    ASSERT_EQ(SKF_ChangePIN(app, USER_TYPE, kUserPin, long_pin.c_str(), &retries), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, same_start.c_str(), &retries), SAR_PIN_INCORRECT);
    EXPECT_EQ(SKF_ChangePIN(app, USER_TYPE, same_start.c_str(), kUserPin, &retries), SAR_PIN_INCORRECT);
    // The two wrong PINs before this have each used up a try, so the right one has to come before
    // a third.
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, long_pin.c_str(), &retries), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, std::string(4097, 'A').c_str(), &retries), SAR_PIN_LEN_RANGE)
        << "longer than any PIN: refused, not cut";

    DEVHANDLE other = nullptr;
    ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &other), SAR_OK);
    HAPPLICATION made = nullptr;
    // The long PIN serves as both the administrator's and the user's, so that VerifyPIN and
    // UnblockPIN can each be tried with the PIN that differs only after 256 characters.
    ASSERT_EQ(SKF_CreateApplication(other, "long", long_pin.c_str(), kTries, long_pin.c_str(), kTries,
                                    SECURE_ANYONE_ACCOUNT, &made),
              SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(made, USER_TYPE, same_start.c_str(), &retries), SAR_PIN_INCORRECT);
    EXPECT_EQ(SKF_VerifyPIN(made, USER_TYPE, long_pin.c_str(), &retries), SAR_OK);
    EXPECT_EQ(SKF_UnblockPIN(made, same_start.c_str(), kUserPin, &retries), SAR_PIN_INCORRECT);
    EXPECT_EQ(SKF_UnblockPIN(made, long_pin.c_str(), kUserPin, &retries), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(made, USER_TYPE, kUserPin, &retries), SAR_OK);
    SKF_CloseApplication(made);
    SKF_DisConnectDev(other);
}

TEST_F(Pins, HoldForTheThreadThatVerifiedThem) {
    ASSERT_EQ(SKF_CreateFile(app, "secret", 16, SECURE_USER_ACCOUNT, SECURE_USER_ACCOUNT), SAR_OK);
    uint8_t bytes[16];
    uint32_t size = sizeof bytes;
    // Nothing is verified in this test, so the read rests on the login that the fixture made on
    // this thread.
    EXPECT_EQ(SKF_ReadFile(app, "secret", 0, 16, bytes, &size), SAR_OK);
    // Uses the same handle, so only the thread differs. It is joined at once, which keeps the two
    // from using the buffer together.
    std::thread([&] {
        uint32_t other_size = sizeof bytes;
        EXPECT_EQ(SKF_ReadFile(app, "secret", 0, 16, bytes, &other_size), SAR_READFILEERR) << "another thread";
    }).join();
    // Ends the login for the verifying thread too, and the same read now fails there.
    ASSERT_EQ(SKF_ClearSecureState(app), SAR_OK);
    EXPECT_EQ(SKF_ReadFile(app, "secret", 0, 16, bytes, &size), SAR_READFILEERR) << "logged out";
}

TEST_F(Pins, GoWithTheirApplication) {
    // A second handle to the same application, to show that deleting it makes every handle to it
    // invalid, not just one.
    const HAPPLICATION second = open_app();
    ASSERT_EQ(SKF_DeleteApplication(device, "app"), SAR_OK);
    EXPECT_EQ(SKF_DeleteApplication(device, "app"), SAR_APPLICATION_NOT_EXISTS);
    HAPPLICATION next = nullptr;
    ASSERT_EQ(SKF_EnumApplication(device, nullptr, nullptr), SAR_INVALIDPARAMERR);
    // The first attempt after the deletion is expected to fail. The same call succeeds below,
    // after a listing that found no application.
    EXPECT_EQ(SKF_CreateApplication(device, "next", kAdminPin, kTries, kUserPin, kTries, SECURE_ANYONE_ACCOUNT, &next),
              SAR_OBJERR)
        << "an application was the last one used";
    // An empty list of applications has size 0, unlike an empty list of devices, which still has
    // its final zero and size 1.
    uint32_t none = 9;
    ASSERT_EQ(SKF_EnumApplication(device, nullptr, &none), SAR_OK);
    EXPECT_EQ(none, 0u);
    ASSERT_EQ(SKF_CreateApplication(device, "next", kAdminPin, kTries, kUserPin, kTries, SECURE_ANYONE_ACCOUNT, &next),
              SAR_OK);
    ASSERT_EQ(SKF_CreateFile(next, "secret", 16, SECURE_USER_ACCOUNT, SECURE_USER_ACCOUNT), SAR_OK);
    uint8_t bytes[16];
    uint32_t size = sizeof bytes;
    EXPECT_EQ(SKF_ReadFile(app, "secret", 0, 16, bytes, &size), SAR_INVALIDHANDLEERR) << "the handle of the old one";
    EXPECT_EQ(SKF_ReadFile(second, "secret", 0, 16, bytes, &size), SAR_INVALIDHANDLEERR);
    // The handle is valid here, so the error is that of the file. The login to the deleted
    // application does not carry over to the new one.
    EXPECT_EQ(SKF_ReadFile(next, "secret", 0, 16, bytes, &size), SAR_READFILEERR) << "its user has not logged in";
    EXPECT_EQ(SKF_CloseApplication(app), SAR_INVALIDHANDLEERR);
    // Leaves the fixture with a live handle in place of the one that has become invalid.
    app = next;
    uint32_t list_size = 0;
    ASSERT_EQ(SKF_EnumApplication(device, nullptr, &list_size), SAR_OK);
    EXPECT_EQ(list_size, 6u) << "\"next\", its zero and the last zero";
}

TEST_F(Pins, NeverReachTheLogNorDoesWhatTheyProtect) {
    ASSERT_EQ(SKF_CreateFile(app, "open", 16, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);
    ASSERT_EQ(SKF_CreateFile(app, "closed", 16, SECURE_USER_ACCOUNT, SECURE_USER_ACCOUNT), SAR_OK);
    // Both texts are exactly 16 characters, the size of the files and of each write and read.
    const std::string open_text = "anyone may read.";
    const std::string closed_text = "for users only!!";
    // Each text passes through the library twice, once written and once read, so both directions
    // could put it in the log.
    for (const auto& [name, content] : {std::pair{"open", open_text}, std::pair{"closed", closed_text}}) {
        ASSERT_EQ(SKF_WriteFile(app, name, 0, reinterpret_cast<const uint8_t*>(content.data()), 16), SAR_OK);
        uint8_t read[16];
        uint32_t size = sizeof read;
        ASSERT_EQ(SKF_ReadFile(app, name, 0, 16, read, &size), SAR_OK);
    }
    ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, nullptr), SAR_OK);
    ASSERT_EQ(SKF_ChangePIN(app, USER_TYPE, kUserPin, "987654", nullptr), SAR_OK);
    const std::string log = log_text();
    // Shows that the calls were traced at all; with an empty log, the searches that must find
    // nothing would prove nothing.
    EXPECT_THAT(log, testing::HasSubstr("Enter _SKF_VerifyPIN("));
    EXPECT_THAT(log, testing::HasSubstr(to_hex(open_text, HexCase::kLower))) << "what anyone may read is shown";
    // The open file's content appears as lower-case hexadecimal, so the closed one is looked for
    // in that form and also as plain text.
    EXPECT_EQ(log.find(to_hex(closed_text, HexCase::kLower)), std::string::npos);
    EXPECT_EQ(log.find(closed_text), std::string::npos);
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link would not pass for the file it points
    // to.
    ASSERT_EQ(lstat((platform::temp_folder() / "gmtoken.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "for this user only";
    // Besides the PINs, this covers the start of the proof sent for the user's PIN and the
    // messaging key. Both sides are put in lower case, so hexadecimal digits are found in either
    // case.
    for (const char* secret : {kUserPin, "987654", kAdminPin, "3C61844EC237", kMessagingKey})
        EXPECT_EQ(platform::ascii_lower(log).find(platform::ascii_lower(secret)), std::string::npos) << secret;
}
