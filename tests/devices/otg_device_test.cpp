/*
 * Calls the exported SKF_, KV_ and KAVE_ functions against simulated keys and checks both the
 * result codes and the commands that reach the key. The control method of a simulated key scripts
 * a failure, a canned reply or a cut reply for a coming command, and take_commands hands over and
 * empties the record of what arrived, so tests drain it before the call they want to observe.
 * Tests on the OtgKey fixture start with a connected device and an open application whose PIN has
 * been shown; those that close or lose these handles must open them again. Several tests fork,
 * because locks and PINs are also bound to a process.
 */
#include <sys/mman.h>
#include <sys/wait.h>

#include <functional>
#include <future>

#include "crypto/cipher.h"
#include "otg_fixture.h"
#include "platform/text.h"
#include "sim/device_bus.h"
#include "support/home.h"
#include "support/programs.h"

using namespace std::chrono_literals;
using support::hex;
using testing::ElementsAre;
using testing::Field;

namespace {

// Starts from 9, a value that no test expects, so a call that succeeds without writing the state
// cannot pass by luck.
uint32_t state_of(const char* name) {
    uint32_t state = 9;
    EXPECT_EQ(SKF_GetDevState(name, &state), SAR_OK);
    return state;
}

// Matches a recorded command by its command block alone, as hex digits, and ignores the data sent
// with it.
auto has_cdb(const char* cdb) {
    return Field(&sim::KeyCommand::cdb, cdb);
}

// Callers pass whole 16-byte blocks and do any padding themselves. The MAC check passes an IV and
// keeps only the last block of the result.
Bytes sm4(const char* key_hex, ByteView blocks, ByteView iv = {}) {
    return crypto::encrypt({crypto::Cipher::kSm4, hex(key_hex), iv}, blocks).value();
}

}  // namespace

TEST(OtgKeys, AreNamedByLabelAndPlaceInTheScan) {
    const sim::OtgKey lowest("a");
    sim::OtgKey middle("b", {"--cd-rom"});
    const sim::OtgKey highest("c");
    // A port whose admits callback turns everyone away. It must not appear in the list or take a
    // place in the numbering.
    const sim::ScsiPort stick("d", {.vendor = "Generic", .admits = [](const platform::Peer&) { return false; }});

    EXPECT_EQ(fetch<char>(SKF_EnumDev, 1), to_bytes("K1\0K2\0K3\0\0"));
    // Three names of two characters, each with its terminator, and one closing zero make 3 * 3 + 1
    // = 10 bytes, so nine is one short. The refusal still reports the ten that are needed.
    char list[9];
    uint32_t size = sizeof list;
    EXPECT_EQ(SKF_EnumDev(1, list, &size), SAR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 10u);

    DEVHANDLE device = nullptr;
    // Names are compared with regard to case: K1 is in the list and k1 is not.
    EXPECT_EQ(SKF_ConnectDev("k1", &device), SAR_UNKNOWNERR);
    ASSERT_EQ(SKF_ConnectDev("K3", &device), SAR_OK);
    // A label may hold 32 characters; the 33 of the first attempt are refused and leave the label
    // as it was.
    const std::string longest(32, 'L');
    EXPECT_EQ(SKF_SetLabel(device, (longest + "L").c_str()), kBadArgument);
    ASSERT_EQ(SKF_SetLabel(device, longest.c_str()), SAR_OK);
    // A new label takes effect at once, while the key keeps its place. The third key now answers
    // to 32 times L followed by 3, and K3 finds nothing. The bare label K, without a place, is
    // still found.
    EXPECT_EQ(std::tuple(state_of("K"), state_of("K2"), state_of("K3"), state_of((longest + "3").c_str())),
              std::tuple(1, 1, 0, 1));
    EXPECT_EQ(SKF_DisConnectDev(device), SAR_OK);
    EXPECT_EQ(SKF_DisConnectDev(device), SAR_INVALIDHANDLEERR);

    // From here size holds the number of devices, no longer a count of bytes.
    char paths[KV_MAX_PATHS * KV_PATH_SIZE];
    ASSERT_EQ(KV_GetDeviceListFullName(&size, paths), SAR_OK);
    EXPECT_EQ(size, 1u);
    ASSERT_EQ(KV_OpenDeviceExFull(paths, &device), SAR_OK);
    ASSERT_EQ(KV_OpenDev(&device), 1);
    // Drops what the opening calls sent, so that the one command expected below can only come from
    // KV_TestAlg. The handle used there is the one from KV_OpenDev, which replaced the handle
    // opened by path.
    middle.take_commands();
    EXPECT_EQ(KV_TestAlg(device), SAR_OK);
    EXPECT_THAT(middle.take_commands(), ElementsAre(has_cdb("EF0180EE000200000000"))) << "CD-ROMs come first";

    middle.unplug();
    EXPECT_EQ(fetch<char>(SKF_EnumDev, 0), to_bytes("K1\0K2\0\0"));
    // The relabelled key had place 3 and moves up to 2 once the middle one is gone. The number is
    // a position in the current scan, so a name kept from an earlier scan may stop fitting its
    // key.
    EXPECT_EQ(fetch<char>(SKF_EnumDev, 1), to_bytes(std::string("K1") + '\0' + longest + '2' + '\0' + '\0'));
}

TEST(OtgKeys, ComingAndGoingEndsAWait) {
    sim::OtgKey key;
    const auto wait = [] {
        char name[8] = {};
        uint32_t length = sizeof name;
        uint32_t event = 0;
        const uint32_t result = SKF_WaitForDevEvent(name, &length, &event);
        // The name is read only after success, and the length must not count the terminator: for K
        // it is 1, and with 2 the comparison with "K" would fail.
        return std::tuple(result, event, std::string(name, result == SAR_OK ? length : 0));
    };
    const auto once_waiting = [&](auto action) {
        // Emptied first, so that a command seen below proves that the wait has begun to look at
        // the key. If the action ran before that first look had ended, an unplugged key would
        // never have been noticed as present, and no removal would be reported.
        key.take_commands();
        auto waiting = std::async(std::launch::async, wait);
        EXPECT_TRUE(support::wait_until([&] { return !key.take_commands().empty(); }));
        state_of("K");  // takes its turn after the first look
        action();
        return waiting.get();
    };
    EXPECT_EQ(once_waiting(SKF_CancelWaitForDevEvent), std::tuple(SAR_FAIL, 0, ""));
    EXPECT_EQ(once_waiting([&] { key.unplug(); }), std::tuple(SAR_OK, DEV_EVENT_REMOVED, "K"));

    // Nothing shows when a wait without a device has begun, so the key comes and goes until it is seen coming.
    auto coming = std::async(std::launch::async, [&] {
        // If the wait happens to begin while the key is plugged in, the first event is its
        // removal. Such events are passed over until something else comes, be it an insertion or
        // an error.
        auto seen = wait();
        while (std::get<1>(seen) == DEV_EVENT_REMOVED)
            seen = wait();
        return std::pair(std::get<0>(seen), std::get<1>(seen));
    });
    while (coming.wait_for(150ms) != std::future_status::ready) {
        key.plug_in();
        // Keeps the key plugged in for up to 150 ms, or less when the waiting thread has finished,
        // so that a look by the library can fall into that time.
        coming.wait_for(150ms);
        key.unplug();
    }
    EXPECT_EQ(coming.get(), std::pair(SAR_OK, DEV_EVENT_INSERTED));
}

TEST_F(OtgKey, ALockHoldsOtherHandlesBackUntilItEnds) {
    DEVHANDLE other = nullptr;
    // A lifetime of 0 sets no time limit: the lock lasts until it is released, its handle is
    // disconnected or its process ends.
    ASSERT_EQ(SKF_LockDev(device, 0), SAR_OK);
    // Connecting is possible while another handle holds the lock; only the command sent through
    // the new handle has to wait.
    ASSERT_EQ(SKF_ConnectDev("K1", &other), SAR_OK);
    auto held_back = std::async(std::launch::async, [&] { return KAVE_Clear(other, 1); });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(KV_TestAlg(device), SAR_OK);
    // The owner has made twenty calls by now and the other handle's call is still pending, so the
    // lock holds between commands and not just during one.
    EXPECT_EQ(held_back.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(SKF_UnlockDev(device), SAR_OK);
    EXPECT_EQ(held_back.get(), SAR_OK);

    // The deadline starts before the lock is taken and is 1 ms shorter. A lock taken at time t
    // ends at t + 101, which is past 100 for any t from 0 on, so a call let through early is
    // noticed without depending on how fast the machine is.
    const platform::Deadline lifetime = 100ms;
    ASSERT_EQ(SKF_LockDev(device, 101), SAR_OK);
    EXPECT_EQ(KV_TestAlg(other), SAR_OK);
    EXPECT_TRUE(lifetime.passed());

    // Disconnecting a handle must release its lock, or the next call through the first handle
    // would never return.
    ASSERT_EQ(SKF_LockDev(other, 0), SAR_OK);
    ASSERT_EQ(SKF_DisConnectDev(other), SAR_OK);
    EXPECT_EQ(KV_TestAlg(device), SAR_OK);

    // Another process's lock ends with its lifetime, and with that process.
    for (const uint32_t its_lifetime : {50, 0}) {
        // Made before the fork, so that parent and child share it. The parent must not go on
        // before the child has asked for the lock, or its calls would meet no lock at all.
        platform::Waker locked;
        const pid_t owner = fork();
        if (owner == 0) {
            SKF_LockDev(device, its_lifetime);
            locked.raise();
            // The child stops here until it is killed, so it never returns into the test
            // framework.
            pause();
        }
        ASSERT_EQ(platform::wait_readable(locked.fd(), support::kPatience), platform::IoResult::kDone);
        if (its_lifetime != 0) {
            // The owner is still alive, so only the end of the 50 ms can let this call through.
            // With a lifetime of 0 it would wait without end, and the step is left out.
            EXPECT_EQ(KV_TestAlg(device), SAR_OK);
        }
        kill(owner, SIGKILL);
        // The signal is only sent by kill; waiting for the process makes sure that it has ended
        // before the next call.
        waitpid(owner, nullptr, 0);
        EXPECT_EQ(KV_TestAlg(device), SAR_OK);
    }
}

TEST_F(OtgKey, PinsCountTheirTries) {
    // The count starts at 4. The wrong PIN takes it to 3, the command that fails on its way leaves
    // it at 3, and the wrong old PIN given to SKF_ChangePIN takes it to 2, which SKF_GetPINInfo
    // reports with the maximum of 4.
    uint32_t retries = 99;
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "wrong", &retries), SAR_PIN_INCORRECT);
    EXPECT_EQ(retries, 3u);
    key.control("fail 18");
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "12345678", &retries), kTransportFailure);
    EXPECT_EQ(retries, 3u);
    EXPECT_EQ(SKF_ChangePIN(app, USER_TYPE, "wrong", "new", &retries), SAR_PIN_INCORRECT);

    uint32_t most = 0;
    int32_t is_default = 0;
    ASSERT_EQ(SKF_GetPINInfo(app, USER_TYPE, &most, &retries, &is_default), SAR_OK);
    EXPECT_EQ(std::tuple(most, retries, is_default), std::tuple(4, 2, 1));

    // Unblocking is allowed before the tries have run out. It sets a new PIN, which the calls
    // below have to give as the old one.
    EXPECT_EQ(SKF_UnblockPIN(app, "admin", "unblocked", &retries), SAR_OK);
    key.control("reply 16 0000");
    EXPECT_EQ(SKF_ChangePIN(app, USER_TYPE, "unblocked", "changed", &retries), SAR_FAIL)
        << "a change that the key acknowledged and did not make";
    // The same old PIN is still accepted, so the failed change above altered nothing on the key.
    // The canned reply served one command only and does not disturb this call.
    EXPECT_EQ(SKF_ChangePIN(app, USER_TYPE, "unblocked", "changed", &retries), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "changed", &retries), SAR_OK);
    // Clearing the secure state also ends the use of this application handle: even the right PIN
    // is then refused. The application has to be opened again, and the new handle starts without a
    // PIN.
    EXPECT_EQ(SKF_ClearSecureState(app), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, "changed", &retries), SAR_APPLICATION_NAME_INVALID);
    ASSERT_EQ(SKF_OpenApplication(device, "app", &app), SAR_OK);
    EXPECT_EQ(SKF_CreateFile(app, "f", 1, 0, 0), SAR_USER_NOT_LOGGED_IN);
}

TEST_F(OtgKey, EachSecuredCommandUsesItsOwnChannelKey) {
    ASSERT_EQ(SKF_ChangePIN(app, USER_TYPE, "12345678", "new", nullptr), SAR_OK);
    const Bytes new_key = pattern(16);
    ASSERT_EQ(SKF_ChangeDevAuthKey(device, new_key.data(), 16), SAR_OK);
    EXPECT_EQ(ExterAuth(device, nullptr), 0);
    EXPECT_EQ(state_of("K1"), 0u);

    // The challenge is 8 random bytes followed by 8 zeros, which fills one block. It is enciphered
    // in place under the new device key to form the answer.
    Bytes answer(16);
    ASSERT_EQ(SKF_GenRandom(device, answer.data(), 8), SAR_OK);
    ASSERT_EQ(SMS4_ENC(new_key.data(), answer.data(), answer.data(), 16), SAR_OK);
    // A length of 15 is refused without using up the challenge, since the full answer is accepted
    // right after.
    EXPECT_EQ(SKF_DevAuth(device, answer.data(), 15), kBadArgument);
    EXPECT_EQ(SKF_DevAuth(device, answer.data(), 16), SAR_OK);
    EXPECT_EQ(SKF_DevAuth(device, answer.data(), 16), 1u) << "a challenge is good once";

    // The 0xEE filling shows which bytes DevInit writes. Of 2 + 192 + 16 + 16 + 2 bytes only the
    // two at each end and the 16 of the channel key may change.
    Bytes block(DEV_INIT_BLOCK_SIZE, 0xEE);
    key.control("reply 50 1200");
    EXPECT_EQ(DevInit(device, block.data()), SAR_GENRANDERR);
    // The refused initialisation must leave the application in place. After the successful one the
    // list is empty, which is just two zero bytes.
    EXPECT_EQ(fetch<char>(SKF_EnumApplication, device), to_bytes("app\0\0"));
    EXPECT_EQ(DevInit(device, block.data()), SAR_OK);
    EXPECT_EQ(block, concat({hex("0100"), Bytes(192, 0xEE), hex(sim::kChannelKeyHex), Bytes(16, 0xEE), hex("0100")}));
    EXPECT_EQ(fetch<char>(SKF_EnumApplication, device), Bytes(2));
}

TEST_F(OtgKey, ACallersSecuredCommandIsWrappedAndItsReplyBounded) {
    // Initialising sets the channel key that the expected values below are computed with.
    Bytes block(DEV_INIT_BLOCK_SIZE);
    ASSERT_EQ(DevInit(device, block.data()), SAR_OK);
    // Fixes the challenge, so that the MACs can be computed in advance.
    key.control("challenge 0102030405060708");
    const auto transmit = [&](ByteView command, ByteView reply, Bytes& data) {
        // The reply is given in clear by the caller and enciphered here, after a status of 0000,
        // as the library expects it on the channel.
        key.control("reply 99 0000" + to_hex(sm4(sim::kChannelKeyHex, reply)));
        key.take_commands();
        uint32_t length = data.size();
        const uint32_t result = SKF_Transmit(device, command.data(), command.size(), data.data(), &length);
        // Takes over the length that the call left, so the vector also sets the room for the next
        // call that uses it.
        data.resize(length);
        return result;
    };
    // The chaining starts from the 8-byte challenge followed by 8 zeros, and the MAC is the first
    // 4 bytes of the last block.
    const auto mac = [](const std::string& blocks) {
        const Bytes chain = sm4(sim::kChannelKeyHex, hex(blocks), hex("0102030405060708 0000000000000000"));
        return to_hex(ByteView(chain).last(16).first(4));
    };
    const std::string enciphered = to_hex(sm4(sim::kChannelKeyHex, Bytes(16, 0x11)));
    // Under the MAC the stated length grows by the 4 bytes of the MAC itself: 8 becomes 0C, 7
    // becomes 0B and 16 becomes 14. Header and data are padded with 80 and zeros only where they
    // do not fill a block: 8 + 8 needs none, 8 + 7 takes one byte and 8 + 16 takes eight. The 7
    // and 8 bytes travel in clear, the full 16 enciphered, and the MAC covers the enciphered form.
    const struct {
        std::string command;
        std::string on_the_wire;
    } cases[] = {
        {"84990000 0800 0000 1111111111111111", "1111111111111111" + mac("84990000 0C00 0000 1111111111111111")},
        {"84990000 0700 0000 11111111111111", "11111111111111" + mac("84990000 0B00 0000 11111111111111 80")},
        {"84990000 1000 0000" + to_hex(Bytes(16, 0x11)),
         enciphered + mac("84990000 1400 0000" + enciphered + "8000000000000000")},
    };
    for (const auto& c : cases) {
        Bytes data(64);
        EXPECT_EQ(transmit(hex(c.command), concat({hex("0500"), pattern(14)}), data), SAR_OK);
        // The first two bytes of a reply are its length, low byte first, and count themselves:
        // 0500 stands for these two and three bytes of data. The rest of the block is padding and
        // must not reach the caller.
        EXPECT_EQ(data, hex("0500 000102"));
        // The wrapped command is the second that the key receives for one call.
        const sim::KeyCommand sent = key.take_commands().at(1);
        EXPECT_EQ(std::pair(sent.data, sent.reply_room), std::pair(c.on_the_wire, size_t{274}));
    }

    Bytes data(4);
    // 1100 states 17 bytes where only 16 were deciphered, so the reply is rejected as damaged. The
    // next one states 5, which is sound but does not fit the caller's 4 bytes.
    EXPECT_EQ(transmit(hex("84990000 00000000"), concat({hex("1100"), pattern(14)}), data), kTransportFailure);
    EXPECT_EQ(transmit(hex("84990000 00000000"), concat({hex("0500"), pattern(14)}), data), SAR_BUFFER_TOO_SMALL);
    // The header states two bytes of data and one follows.
    EXPECT_EQ(transmit(hex("80990000 02000000 11"), Bytes(16), data), kBadArgument);
}

TEST_F(OtgKey, AFileGoesInPiecesAndOutlastsARestart) {
    const Bytes content = pattern(2500);
    const std::string name(31, 'n');
    EXPECT_EQ(SKF_CreateFile(app, (name + "n").c_str(), 1, 0, 0), kBadArgument);
    ASSERT_EQ(SKF_CreateFile(app, name.c_str(), 2500, SECURE_ANYONE_ACCOUNT, SECURE_USER_ACCOUNT), SAR_OK);
    // One command only: the name of 32 characters was refused without reaching the key.
    EXPECT_THAT(key.take_commands(), ElementsAre(has_cdb("EF01803000012C000000")));

    EXPECT_EQ(SKF_WriteFile(app, name.c_str(), 65535, content.data(), 2), kBadArgument);
    ASSERT_EQ(SKF_WriteFile(app, name.c_str(), 0, content.data(), 2500), SAR_OK);
    // Each recorded write holds hex digits, two to a byte, and carries 8 bytes and the name
    // besides the content. A full piece has 8 + 31 + 1024 = 1063 bytes, or 2126 digits; the last
    // one takes the 2500 - 2048 = 452 left over.
    std::vector<size_t> pieces;
    for (const sim::KeyCommand& command : key.take_commands())
        if (command.cdb.substr(6, 2) == "3A")
            pieces.push_back(command.data.size() / 2 - 8 - name.size());
    EXPECT_THAT(pieces, ElementsAre(1024, 1024, 452));
    // A key that acknowledges a piece that it did not write.
    key.control("reply 3A 0000");
    EXPECT_EQ(SKF_WriteFile(app, name.c_str(), 0, Bytes(2500, 0x5A).data(), 2500), SAR_FAIL);
    // Written once more in full, because the reads below compare with this content and the failed
    // write may have replaced part of it.
    ASSERT_EQ(SKF_WriteFile(app, name.c_str(), 0, content.data(), 2500), SAR_OK);

    // Handles do not survive the key's absence, even if the same key returns. They have to be
    // released and opened anew.
    key.unplug();
    key.plug_in();
    EXPECT_EQ(SKF_DeleteFile(app, name.c_str()), kTransportFailure);
    // Called by hand to release the old handles. The framework calls it again when the test ends,
    // so it has to work for the reopened ones too.
    TearDown();
    ASSERT_EQ(SKF_ConnectDev("K1", &device), SAR_OK);
    ASSERT_EQ(SKF_OpenApplication(device, "app", &app), SAR_OK);

    Bytes read(4000);
    uint32_t length = 0;
    // Asking for more than there is yields what is left, 2500 - 100 = 2400 bytes. No PIN has been
    // shown since reopening; the read rights for anyone suffice, whereas the deletion below needs
    // the PIN first.
    ASSERT_EQ(SKF_ReadFile(app, name.c_str(), 100, 4000, read.data(), &length), SAR_OK);
    EXPECT_EQ(to_bytes(ByteView(read).first(length)), to_bytes(ByteView(content).subspan(100)));
    EXPECT_EQ(SKF_ReadFile(app, name.c_str(), 2501, 1, read.data(), &length), kBadArgument);
    // A reply cut short must fail as a whole and not pass for a shorter file.
    key.control("truncate 38 1000");
    EXPECT_EQ(SKF_ReadFile(app, name.c_str(), 0, 2500, read.data(), &length), kTransportFailure);

    FILEATTRIBUTE attribute{};
    ASSERT_EQ(SKF_GetFileInfo(app, name.c_str(), &attribute), SAR_OK);
    // Unary plus turns a field into a plain value, so no reference is bound to a member of the
    // structure.
    EXPECT_EQ(std::tuple(std::string(attribute.FileName), +attribute.FileSize, +attribute.WriteRights),
              std::tuple(name, 2500, SECURE_USER_ACCOUNT));
    EXPECT_EQ(fetch<char>(SKF_EnumFiles, app), concat({name, Bytes(2)}));
    ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, "12345678", nullptr), SAR_OK);
    EXPECT_EQ(SKF_DeleteFile(app, name.c_str()), SAR_OK);
    EXPECT_EQ(SKF_GetFileInfo(app, name.c_str(), &attribute), SAR_FILE_NOT_EXIST);
}

TEST_F(OtgKey, ContainersHoldCertificates) {
    const HCONTAINER container = new_container("one");
    const Bytes certificate = pattern(3100);
    ASSERT_EQ(SKF_ImportCertificate(container, 1, certificate.data(), 3100), SAR_OK);
    EXPECT_EQ(fetch(SKF_ExportCertificate, container, 1), certificate);
    uint32_t length = 0;
    // The two certificate places are separate: the import above filled place 1 and leaves place 0
    // empty.
    EXPECT_EQ(SKF_ExportCertificate(container, 0, nullptr, &length), SAR_CERTNOTFOUNTERR);

    // The device drops the old certificate as a new one begins. A replacement that it refuses half-way, or whose
    // piece it acknowledges without storing it, fails and leaves the old one.
    const Bytes replacement(2500, 0xC3);
    // Only the failure counts here, not its code. As the key has already dropped the old
    // certificate when a later piece fails, finding it again means that it was put back.
    for (const char* trouble : {"fail 4C", "reply 4C 0000", "reply 3C 0000"}) {
        key.control(trouble);
        EXPECT_NE(SKF_ImportCertificate(container, 1, replacement.data(), 2500), SAR_OK) << trouble;
        EXPECT_EQ(fetch(SKF_ExportCertificate, container, 1), certificate) << trouble;
    }
    ASSERT_EQ(SKF_ImportCertificate(container, 1, replacement.data(), 2500), SAR_OK);
    EXPECT_EQ(fetch(SKF_ExportCertificate, container, 1), replacement);

    new_container("two");
    EXPECT_EQ(SKF_DeleteContainer(app, "one"), SAR_OK);
    EXPECT_EQ(fetch<char>(SKF_EnumContainer, app), to_bytes("two\0\0"));
    // Deleting a container does not close the handles to it, so this one can still be closed,
    // once. After that it is refused like a handle of another kind, while null counts as a bad
    // argument.
    EXPECT_EQ(SKF_CloseContainer(container), SAR_OK);
    EXPECT_EQ(SKF_GetContainerType(container, &length), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_GetContainerType(device, &length), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_GetContainerType(nullptr, &length), kBadArgument);
}

TEST_F(OtgKey, TheCdImageIsWrittenToItsLastByte) {
    const Bytes image = pattern(5000);
    // The image goes out in whole blocks: 5000 bytes take three of 2048, which is 6144, and the
    // last 1144 are zeros. The name with Chinese characters checks that the path survives its
    // conversion.
    ASSERT_EQ(SKF_FormatCD(device, support::write_file("光盘.iso", image).c_str()), SAR_OK);
    const auto blocks = key.take_commands();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].cdb, "EF01800A000200080000");
    EXPECT_EQ(hex(blocks[0].data + blocks[1].data + blocks[2].data), concat({image, Bytes(1144)}));
    EXPECT_EQ(SKF_FormatCD(device, "missing"), SAR_FAIL);
}

TEST(OtgExtras, NeedNoDevice) {
    const Bytes input = hex("0123456789abcdeffedcba9876543210 00000000");
    Bytes output(20);
    // 20 is not a multiple of the 16-byte block, so nothing may be written, not even the first
    // block. The second call writes 16 bytes and leaves the last four alone. Key and text are the
    // example published with the SM4 standard.
    EXPECT_EQ(SMS4_ENC(input.data(), input.data(), output.data(), 20), 255u);
    EXPECT_EQ(output, Bytes(20));
    EXPECT_EQ(SMS4_ENC(input.data(), input.data(), output.data(), 16), 0u);
    EXPECT_EQ(output, hex("681edf34d206965e86b3e94f536e4246 00000000"));

    char text[32];
    // The text comes in GBK and the call takes no buffer size, so the caller has to provide enough
    // room. A code without a text of its own gets the general one.
    KAVE_GetErrorString(SAR_PIN_LOCKED, text);
    EXPECT_EQ(platform::from_gbk(text), "PIN被锁死!");
    KAVE_GetErrorString(SAR_HASHERR, text);
    EXPECT_EQ(platform::from_gbk(text), "未知错误");

    // The dump goes to Log.log in the current folder. That folder belongs to the whole process, so
    // it is put back for the tests that follow.
    const platform::Path before = std::filesystem::current_path();
    std::filesystem::current_path(support::home());
    // 16 characters and the three of "%s\n" make 19 bytes, one full row and a short one. The %s
    // must appear as it is and not be taken for a format, and the line break shows as an asterisk.
    hex_dump_mem("0123456789abcdef%s\n", 19);
    EXPECT_EQ(support::read_log(support::home() / "Log.log"),
              "0000 : 30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  0123456789abcdef\n"
              "0010 : 25 73 0a                                          %s*\n");
    std::filesystem::current_path(before);
}

/// The key keeps one security state for each application, whoever talks to it. A PIN belongs to the application
/// handle that was given it: not to another handle or process, nor to anyone once that handle or its process ends.
TEST_F(OtgKey, APinServesOnlyTheHandleThatWasGivenIt) {
    const HCONTAINER signer = new_container("signer");
    ECCPUBLICKEYBLOB public_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(signer, SGD_SM2_1, &public_key), SAR_OK);
    const Bytes digest(32, 0x5A);
    ECCSIGNATUREBLOB signature{};
    ASSERT_EQ(SKF_ECCSignData(signer, digest.data(), 32, &signature), SAR_OK);

    // Opened through a second handle of this process, that has shown no PIN.
    HAPPLICATION second = nullptr;
    HCONTAINER through_second = nullptr;
    ASSERT_EQ(SKF_OpenApplication(device, "app", &second), SAR_OK);
    ASSERT_EQ(SKF_OpenContainer(second, "signer", &through_second), SAR_OK);
    // The application is logged in through the first handle at this moment, so the refusal comes
    // from the handle and not from the state of the key.
    EXPECT_EQ(SKF_ECCSignData(through_second, digest.data(), 32, &signature), SAR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(SKF_CloseApplication(second), SAR_OK);
    EXPECT_EQ(SKF_ECCSignData(through_second, digest.data(), 32, &signature), SAR_INVALIDHANDLEERR)
        << "its application is closed";

    // A container of a closed application, whose PIN was shown.
    ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, "12345678", nullptr), SAR_OK);
    ASSERT_EQ(SKF_ECCSignData(signer, digest.data(), 32, &signature), SAR_OK);
    ASSERT_EQ(SKF_CloseApplication(app), SAR_OK);
    EXPECT_EQ(SKF_ECCSignData(signer, digest.data(), 32, &signature), SAR_INVALIDHANDLEERR);
    // Assigned to the fixture's member, which the rest of the test uses. The new handle has shown
    // no PIN.
    ASSERT_EQ(SKF_OpenApplication(device, "app", &app), SAR_OK);

    // Another process shows the PIN, and then ends: having closed all, leaving all open, or killed.
    HCONTAINER mine = nullptr;
    ASSERT_EQ(SKF_OpenContainer(app, "signer", &mine), SAR_OK);
    const auto signs = [&](HCONTAINER container) { return SKF_ECCSignData(container, digest.data(), 32, &signature); };
    enum class End { kClosesAll, kEnds, kIsKilled };
    for (const End end : {End::kClosesAll, End::kEnds, End::kIsKilled}) {
        SCOPED_TRACE(static_cast<int>(end));
        platform::Waker verified;
        const pid_t other = fork();
        if (other == 0) {
            DEVHANDLE its_device = nullptr;
            HAPPLICATION its_app = nullptr;
            if (SKF_ConnectDev("K1", &its_device) != SAR_OK ||
                SKF_OpenApplication(its_device, "app", &its_app) != SAR_OK ||
                SKF_VerifyPIN(its_app, USER_TYPE, "12345678", nullptr) != SAR_OK)
                _exit(1);
            if (end == End::kClosesAll) {
                SKF_CloseApplication(its_app);
                SKF_DisConnectDev(its_device);
                _exit(0);
            }
            if (end == End::kEnds)
                _exit(0);
            verified.raise();
            pause();
        }
        if (end == End::kIsKilled) {
            ASSERT_EQ(platform::wait_readable(verified.fd(), support::kPatience), platform::IoResult::kDone);
            // The other process has shown the PIN and is alive, so the application is logged in on
            // the key. This is when a handle without a PIN could profit from it.
            EXPECT_EQ(signs(mine), SAR_USER_NOT_LOGGED_IN) << "while the other lives";
            HCONTAINER intruder = nullptr;
            EXPECT_EQ(SKF_CreateContainer(app, "intruder", &intruder), SAR_USER_NOT_LOGGED_IN);
            EXPECT_EQ(SKF_DeleteContainer(app, "signer"), SAR_USER_NOT_LOGGED_IN);
            kill(other, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        // A killed process has a status other than 0, so only the other two endings can report
        // here that their calls succeeded.
        if (end != End::kIsKilled) {
            ASSERT_EQ(status, 0);
        }
        EXPECT_EQ(signs(mine), SAR_USER_NOT_LOGGED_IN) << "a handle opened before";
        DEVHANDLE later = nullptr;
        HAPPLICATION later_app = nullptr;
        HCONTAINER later_signer = nullptr;
        ASSERT_EQ(SKF_ConnectDev("K1", &later), SAR_OK);
        ASSERT_EQ(SKF_OpenApplication(later, "app", &later_app), SAR_OK);
        ASSERT_EQ(SKF_OpenContainer(later_app, "signer", &later_signer), SAR_OK);
        EXPECT_EQ(signs(later_signer), SAR_USER_NOT_LOGGED_IN) << "a new connection";
        EXPECT_EQ(SKF_DisConnectDev(later), SAR_OK);
        // Disconnecting ends everything opened through the device, down to the container two
        // levels below.
        EXPECT_EQ(signs(later_signer), SAR_INVALIDHANDLEERR) << "its device is disconnected";
    }
    ASSERT_EQ(SKF_VerifyPIN(app, USER_TYPE, "12345678", nullptr), SAR_OK);
    // This container was opened before the PIN was shown, so the PIN counts for the application
    // handle and all that hangs on it. It also proves that the refusals above did not come from a
    // broken handle.
    EXPECT_EQ(signs(mine), SAR_OK) << "the PIN shown again";

    // A process whose forked child ends as programs end: the child's copies of its handles log nobody out.
    support::Child peer(platform::Command{
        .arguments = {support::sim_folder() / "otg_peer", "K1", "app", "12345678", "signer"}, .input = -1});
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_EQ(peer.output(), "signed\nsigned\n");
}

/// Each export that takes a length of the caller's bytes, with 0, 1, its limit, one more and all ones. A caller that
/// states more than the limit has a buffer only as long as the limit, which ends where an unreadable page begins; the
/// library refuses such a length before it reads a byte. Within the limit the buffer is as long as stated, and
/// whatever the result, nothing beyond it is read.
TEST_F(OtgKey, StatedLengthsBeyondTheLibrarysLimitsAreRefusedBeforeTheBufferIsRead) {
    const HCONTAINER signer = new_container("signer");
    ECCPUBLICKEYBLOB public_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(signer, SGD_SM2_1, &public_key), SAR_OK);
    ECCSIGNATUREBLOB signature{};
    const ECCPRIVATEKEYBLOB private_key{256};
    RSAPUBLICKEYBLOB rsa_public{SGD_RSA, 1024};
    RSAPRIVATEKEYBLOB rsa_private{SGD_RSA, 1024};
    const Bytes key_bytes(16, 0x11);
    // Sessions, hashes and MACs are made anew for each call, so that none inherits the state in
    // which the last call left its handle. Padding is on because lengths such as 1 are not whole
    // blocks.
    const auto session_key = [&](bool encrypting) {
        HANDLE session = nullptr;
        EXPECT_EQ(SKF_SetSymmKey(device, key_bytes.data(), SGD_SMS4_ECB, &session), SAR_OK);
        BLOCKCIPHERPARAM padded{};
        padded.PaddingType = 1;
        EXPECT_EQ(encrypting ? SKF_EncryptInit(session, padded) : SKF_DecryptInit(session, padded), SAR_OK);
        return session;
    };
    const auto hash = [&] {
        HANDLE made = nullptr;
        EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &made), SAR_OK);
        return made;
    };
    const auto mac = [&] {
        HANDLE session = nullptr, made_mac = nullptr;
        EXPECT_EQ(SKF_SetSymmKey(device, key_bytes.data(), SGD_SMS4_ECB, &session), SAR_OK);
        const BLOCKCIPHERPARAM plain{};
        EXPECT_EQ(SKF_MacInit(session, &plain, &made_mac), SAR_OK);
        return made_mac;
    };
    // Larger than 65535, the greatest length within a limit that the loop really passes, so the
    // output always has room.
    std::vector<uint8_t> out(70000);
    uint32_t out_size = 0;
    // Restores the full size before each call, because the library overwrites it with the size of
    // its result.
    const auto room = [&] { return &(out_size = static_cast<uint32_t>(out.size())); };
    std::vector<uint8_t> cipher_room(sizeof(ECCCIPHERBLOB) + 4096);
    auto* cipher = reinterpret_cast<ECCCIPHERBLOB*>(cipher_room.data());
    HANDLE made = nullptr;
    ECCPUBLICKEYBLOB offer{};

    using Call = std::function<uint32_t(uint8_t*, uint32_t)>;
    // One row for each length parameter, so a function with two of them appears twice. The limit
    // is the greatest length that the library takes there. Rows marked slow leave out the call
    // with exactly that length.
    const struct Case {
        const char* name;
        size_t limit;
        Call call;
        bool slow_at_limit = false;
    } cases[] = {
        {"SKF_ECCSignData", 64,
         [&](uint8_t* data, uint32_t size) { return SKF_ECCSignData(signer, data, size, &signature); }},
        {"SKF_ECCVerify", 64,
         [&](uint8_t* data, uint32_t size) { return SKF_ECCVerify(device, &public_key, data, size, &signature); }},
        {"SKF_ExtECCVerify", 64,
         [&](uint8_t* data, uint32_t size) { return SKF_ExtECCVerify(device, &public_key, data, size, &signature); }},
        {"SKF_ExtECCSign", 3800,
         [&](uint8_t* data, uint32_t size) { return SKF_ExtECCSign(device, &private_key, data, size, &signature); }},
        {"SKF_ExtECCEncrypt", 3900,
         [&](uint8_t* data, uint32_t size) { return SKF_ExtECCEncrypt(device, &public_key, data, size, cipher); }},
        {"SKF_RSASignData", 512,
         [&](uint8_t* data, uint32_t size) { return SKF_RSASignData(signer, data, size, out.data(), room()); }},
        {"SKF_RSAVerify, data", 512,
         [&](uint8_t* data, uint32_t size) { return SKF_RSAVerify(device, &rsa_public, data, size, out.data(), 128); }},
        {"SKF_RSAVerify, signature", 512,
         [&](uint8_t* data, uint32_t size) { return SKF_RSAVerify(device, &rsa_public, out.data(), 20, data, size); }},
        {"SKF_ImportRSAKeyPair, wrapped key", 512,
         [&](uint8_t* data, uint32_t size) {
             return SKF_ImportRSAKeyPair(signer, SGD_SMS4_ECB, data, size, out.data(), 16);
         }},
        {"SKF_ImportRSAKeyPair, key pair", 4096,
         [&](uint8_t* data, uint32_t size) {
             return SKF_ImportRSAKeyPair(signer, SGD_SMS4_ECB, out.data(), 128, data, size);
         }},
        {"SKF_ImportSessionKey", 512,
         [&](uint8_t* data, uint32_t size) { return SKF_ImportSessionKey(signer, SGD_SMS4_ECB, data, size, &made); }},
        {"SKF_ExtRSAPubKeyOperation", 512,
         [&](uint8_t* data, uint32_t size) {
             return SKF_ExtRSAPubKeyOperation(device, &rsa_public, data, size, out.data(), room());
         }},
        {"SKF_ExtRSAPriKeyOperation", 512,
         [&](uint8_t* data, uint32_t size) {
             return SKF_ExtRSAPriKeyOperation(device, &rsa_private, data, size, out.data(), room());
         }},
        {"SKF_ExtKeyOperation", 0xFFFF,
         [&](uint8_t* data, uint32_t size) {
             return SKF_ExtKeyOperation(signer, 0, 0, 0, data, size, out.data(), room());
         }},
        {"SKF_DigestInit", 0xFFFF / 8,
         [&](uint8_t* data, uint32_t size) { return SKF_DigestInit(device, SGD_SM3, &public_key, data, size, &made); }},
        {"SKF_GenerateAgreementDataWithECC", 0xFFFF / 8,
         [&](uint8_t* data, uint32_t size) {
             // IDs are limited to 0xFFFF / 8 = 8191 bytes: their 65528 bits still fit into sixteen
             // bits, while 8192 bytes make 65536, which do not.
             return SKF_GenerateAgreementDataWithECC(signer, SGD_SMS4_ECB, &offer, data, size, &made);
         }},
        {"SKF_GenerateAgreementDataAndKeyWithECC, ID", 0xFFFF / 8,
         [&](uint8_t* data, uint32_t size) {
             return SKF_GenerateAgreementDataAndKeyWithECC(signer, SGD_SMS4_ECB, &public_key, &public_key, &offer, data,
                                                           size, out.data(), 8, &made);
         }},
        {"SKF_GenerateAgreementDataAndKeyWithECC, sponsor ID", 0xFFFF / 8,
         [&](uint8_t* data, uint32_t size) {
             return SKF_GenerateAgreementDataAndKeyWithECC(signer, SGD_SMS4_ECB, &public_key, &public_key, &offer,
                                                           out.data(), 8, data, size, &made);
         }},
        {"SKF_Digest", 64u << 20,
         [&](uint8_t* data, uint32_t size) { return SKF_Digest(hash(), data, size, out.data(), room()); }, true},
        {"SKF_DigestUpdate", 64u << 20,
         [&](uint8_t* data, uint32_t size) { return SKF_DigestUpdate(hash(), data, size); }, true},
        {"SKF_Mac", 64u << 20,
         [&](uint8_t* data, uint32_t size) { return SKF_Mac(mac(), data, size, out.data(), room()); }, true},
        {"SKF_MacUpdate", 0xFFFF, [&](uint8_t* data, uint32_t size) { return SKF_MacUpdate(mac(), data, size); }},
        {"SKF_Encrypt", 64u << 20,
         [&](uint8_t* data, uint32_t size) { return SKF_Encrypt(session_key(true), data, size, nullptr, room()); },
         true},
        {"SKF_EncryptUpdate", 64u << 20,
         [&](uint8_t* data, uint32_t size) {
             return SKF_EncryptUpdate(session_key(true), data, size, out.data(), room());
         },
         true},
        {"SKF_Decrypt", 64u << 20,
         [&](uint8_t* data, uint32_t size) { return SKF_Decrypt(session_key(false), data, size, out.data(), room()); },
         true},
        {"SKF_DecryptUpdate", 64u << 20,
         [&](uint8_t* data, uint32_t size) {
             return SKF_DecryptUpdate(session_key(false), data, size, out.data(), room());
         },
         true},
        {"SMS4_ENC", 64u << 20,
         [&](uint8_t* data, uint32_t size) {
             // This function takes no size for its output, so the buffer is passed only where it
             // is large enough. It also reports errors with a code of its own, which is translated
             // into the one that the loop expects.
             return size <= out.size() ? SMS4_ENC(key_bytes.data(), data, out.data(), size)
                    : SMS4_ENC(key_bytes.data(), data, nullptr, size) == 0 ? 0u
                                                                           : kBadArgument;
         },
         true},
        {"SKF_Transmit", 4000,
         [&](uint8_t* data, uint32_t size) { return SKF_Transmit(device, data, size, out.data(), room()); }},
        {"SKF_ChangeDevAuthKey", 16,
         [&](uint8_t* data, uint32_t size) { return SKF_ChangeDevAuthKey(device, data, size); }},
        {"SKF_ImportCertificate", 0xFFFF,
         [&](uint8_t* data, uint32_t size) { return SKF_ImportCertificate(signer, 1, data, size); }, true},
        {"SKF_GenRandom", 64u << 10, [&](uint8_t* data, uint32_t size) { return SKF_GenRandom(device, data, size); },
         true},
    };
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (const Case& c : cases) {
        // Kept in 64 bits, so that the limit plus one cannot wrap round.
        for (const uint64_t stated :
             {uint64_t{0}, uint64_t{1}, uint64_t{c.limit}, uint64_t{c.limit} + 1, uint64_t{0xFFFFFFFF}}) {
            if (stated == c.limit && c.slow_at_limit)
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(stated));
            // A stated length of 0 still gets one byte, so that the pointer refers to readable
            // memory.
            const size_t size = std::max<size_t>(1, std::min<uint64_t>(stated, c.limit));
            // Rounds up to whole pages and adds one as a barrier. With 64 bytes and pages of 4096
            // this maps 8192; the buffer starts at 8192 - 4096 - 64 = 4032 and ends at 4096, where
            // the barrier begins.
            const size_t mapped = (size + page - 1) / page * page + page;
            auto* memory = static_cast<uint8_t*>(
                mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            ASSERT_NE(memory, MAP_FAILED);
            // Any access to this page stops the test program with a signal, so reading one byte
            // too many cannot go unnoticed.
            ASSERT_EQ(mprotect(memory + mapped - page, page, PROT_NONE), 0);
            uint8_t* const buffer = memory + mapped - page - size;
            std::fill(buffer, buffer + size, 0x5A);
            const uint32_t result = c.call(buffer, static_cast<uint32_t>(stated));
            // Within the limit the result depends on the contents, which are arbitrary, so only
            // the absence of a stray read is checked.
            if (stated > c.limit) {
                EXPECT_EQ(result, kBadArgument);
            }
            munmap(memory, mapped);
        }
    }
}

/// The same for a length that a caller's cipher blob states for the cipher text behind it.
TEST_F(OtgKey, ACipherBlobStatingMoreThanTheLibraryTakesIsRefusedBeforeItIsRead) {
    const ECCPRIVATEKEYBLOB private_key{256};
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kLimit = 3900;
    for (const uint64_t stated :
         {uint64_t{0}, uint64_t{1}, uint64_t{kLimit}, uint64_t{kLimit} + 1, uint64_t{0xFFFFFFFF}}) {
        SCOPED_TRACE(stated);
        // The buffer covers the fixed part of the blob and at most 3900 bytes of cipher text. The
        // fixed part is never empty, so a stated 0 needs no special care here.
        const size_t size = offsetof(ECCCIPHERBLOB, Cipher) + std::min<uint64_t>(stated, kLimit);
        const size_t mapped = (size + page - 1) / page * page + page;
        auto* memory =
            static_cast<uint8_t*>(mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(memory, MAP_FAILED);
        ASSERT_EQ(mprotect(memory + mapped - page, page, PROT_NONE), 0);
        auto* blob = reinterpret_cast<ECCCIPHERBLOB*>(memory + mapped - page - size);
        // Only the length is set; fresh anonymous memory is zero, and so is the rest of the blob.
        blob->CipherLen = static_cast<uint32_t>(stated);
        // More room than the limit of 3900, so a refusal cannot be due to a small output buffer.
        std::vector<uint8_t> plain(8192);
        uint32_t plain_size = static_cast<uint32_t>(plain.size());
        const uint32_t result = SKF_ExtECCDecrypt(device, &private_key, blob, plain.data(), &plain_size);
        if (stated > kLimit) {
            EXPECT_EQ(result, kBadArgument);
        }
        munmap(memory, mapped);
    }
}
