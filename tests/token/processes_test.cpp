/*
 * Runs the library in this process and in others against one simulated token, and checks that
 * locks, digests, containers and applications stay consistent between them. The other side is
 * mostly the token_peer program, which is given the library's path, the device name and an action,
 * and whose printed lines the tests wait for or compare; one test forks instead. Most tests work
 * through the device and app of their fixture, and some leave these null or replaced. The last
 * test uses a bench of its own over SCSI and compares the library's cipher output with that of
 * openssl.
 */
#include <gmock/gmock.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "platform/file.h"
#include "support/home.h"
#include "support/programs.h"
#include "token_fixture.h"

using namespace token_test;

namespace {

// Starts a peer that runs alongside the test. Its command line is the program, the library, the
// device name and then the action with its arguments, such as hash, 15, first text. The tests call
// wait before they compare output, so that they see what a finished process printed.
support::Child peer(const std::string& device, std::vector<std::string> action) {
    std::vector<std::string> arguments = {support::sim_folder() / "token_peer",
                                          support::built_program_folder() / "libGmToken.so", device};
    arguments.insert(arguments.end(), action.begin(), action.end());
    return support::Child(platform::Command{.arguments = arguments, .input = -1});
}

}  // namespace

class Processes : public TokenTest {};

// The peer reports its lock with a line, so the first SKF_LockDev meets a lock known to be held,
// and the second one whose holder has been killed.
TEST_F(Processes, WaitForAnotherThatHoldsTheToken) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // While this write end is open, the peer's input cannot reach end of file, so the peer sees no
    // end of input before it is killed.
    const platform::Descriptor keep_open(ends[1]);
    std::vector<std::string> arguments = {support::sim_folder() / "token_peer",
                                          support::built_program_folder() / "libGmToken.so", bench.name(), "lock"};
    std::optional<support::Child> holder(std::in_place, platform::Command{.arguments = arguments, .input = ends[0]});
    close(ends[0]);
    holder->wait_for_line("locked");

    EXPECT_EQ(SKF_LockDev(device, 100), SAR_TIMEOUTERR);
    // SIGKILL cannot be caught, so the peer gets no chance to unlock: the lock has to come free
    // through the death of the process alone.
    holder->process().send_signal(SIGKILL);
    holder.reset();
    EXPECT_EQ(SKF_LockDev(device, 0xFFFFFFFF), SAR_OK) << "the lock of a process that died is free";
    DEVINFO info{};
    EXPECT_EQ(SKF_GetDevInfo(device, &info), SAR_OK) << "the holder goes on";
    EXPECT_EQ(SKF_UnlockDev(device), SAR_OK);
}

// Both peers are started before either is waited for, so their rounds can interleave on the token.
// If the engine's state passed from one to the other, some of the 15 lines would differ from the
// digest computed here.
TEST_F(Processes, HashTogetherAndEachGetsItsOwnDigest) {
    support::Child first = peer(bench.name(), {"hash", "15", "first text"});
    support::Child second = peer(bench.name(), {"hash", "15", "second text"});
    EXPECT_EQ(first.wait(), 0) << first.output();
    EXPECT_EQ(second.wait(), 0) << second.output();
    // Computes the digest without the token and repeats its line once for each round, so that the
    // comparison covers the number of rounds as well as their results.
    const auto expected = [](const char* text) {
        std::string lines;
        for (int i = 0; i < 15; ++i)
            lines += "digest " + to_hex(crypto::digest(crypto::Hash::kSm3, std::string_view(text))) + "\n";
        return lines;
    };
    EXPECT_EQ(first.output(), expected("first text"));
    EXPECT_EQ(second.output(), expected("second text"));
}

/// A digest or a cipher begun on one thread and ended on another, while the first lives on: this process's other
/// threads and other processes get the bulk lock at once, where they waited 20 s and gave up with SAR_TIMEOUTERR.
TEST_F(Processes, ABulkSequenceEndedOnAnotherThreadLetsOthersIn) {
    const Bytes key_bytes = from_hex(kMessagingKey).value();
    const uint8_t data[16] = {};
    uint8_t out[32];
    // Carries the buffer size in and the result size out. The assignment in &(size = sizeof out)
    // yields size itself, so each call starts from 32 again instead of from what the last one
    // returned.
    uint32_t size = 0;
    const BLOCKCIPHERPARAM plain{};
    // Each case begins a sequence on one thread and ends it on another. The functions capture by
    // reference and so use the device current at the time of the call. The disconnecting case
    // stands last: the loop connects the device again after it but does not reopen app, which
    // stays null.
    const struct {
        const char* name;
        std::function<HANDLE()> begin;
        std::function<uint32_t(HANDLE)> end;
    } cases[] = {
        {"a digest read",
         [&] {
             HANDLE hash = nullptr;
             EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
             return hash;
         },
         [&](HANDLE hash) { return SKF_DigestFinal(hash, out, &(size = sizeof out)); }},
        {"a digest of one piece",
         [&] {
             HANDLE hash = nullptr;
             EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
             return hash;
         },
         [&](HANDLE hash) { return SKF_Digest(hash, data, sizeof data, out, &(size = sizeof out)); }},
        {"a one-shot encryption",
         [&] {
             HANDLE key = nullptr;
             EXPECT_EQ(SKF_SetSymmKey(device, key_bytes.data(), SGD_SM1_ECB, &key), SAR_OK);
             EXPECT_EQ(SKF_EncryptInit(key, plain), SAR_OK);
             return key;
         },
         [&](HANDLE key) { return SKF_Encrypt(key, data, sizeof data, out, &(size = sizeof out)); }},
        {"a digest whose device is disconnected",
         [&] {
             HANDLE hash = nullptr;
             EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
             return hash;
         },
         [&](HANDLE) {
             // The application is closed before the connection it was opened on. The exchanges
             // leave both members null, and the null device tells the loop to connect again.
             if (app)
                 SKF_CloseApplication(std::exchange(app, nullptr));
             return SKF_DisConnectDev(std::exchange(device, nullptr));
         }},
    };
    const std::string digest_line =
        "digest " + to_hex(crypto::digest(crypto::Hash::kSm3, std::string_view("text"))) + "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!device) {
            ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &device), SAR_OK);
        }
        // What the two threads share is declared before the thread and outlives it, because the
        // loop joins the thread before these go out of scope.
        std::mutex mutex;
        std::condition_variable changed;
        HANDLE handle = nullptr;
        bool begun = false, done = false;
        // Begins the sequence, hands the handle over under the mutex and then sleeps until done is
        // set. The thread must not return earlier: its exit might release what it holds and hide
        // the case under test.
        std::thread beginner([&] {
            const HANDLE made = c.begin();
            std::unique_lock lock(mutex);
            handle = made;
            begun = true;
            changed.notify_all();
            changed.wait(lock, [&] { return done; });
        });
        {
            // The predicate also covers a beginner that has notified before this wait starts. Once
            // begun is true, the mutex makes the handle visible here.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return begun; });
        }
        EXPECT_EQ(c.end(handle), SAR_OK);
        if (!device) {
            ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &device), SAR_OK);
        }
        // The beginner lives on meanwhile.
        HANDLE other = nullptr;
        // This thread did not begin the earlier sequence, so it gets in at once only if ending
        // that sequence has freed the lock although its beginner still sleeps.
        EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &other), SAR_OK);
        EXPECT_EQ(SKF_DigestFinal(other, out, &(size = sizeof out)), SAR_OK);
        EXPECT_EQ(SKF_CloseHandle(other), SAR_OK);
        support::Child elsewhere = peer(bench.name(), {"hash", "1", "text"});
        EXPECT_EQ(elsewhere.wait(), 0);
        EXPECT_EQ(elsewhere.output(), digest_line);
        {
            const std::scoped_lock lock(mutex);
            done = true;
            changed.notify_all();
        }
        beginner.join();
        // The result is not checked, since in the disconnecting case the handle comes from the
        // connection that has ended, while device already names the new one.
        if (handle && device)
            SKF_CloseHandle(handle);
    }
}

/// A process that dies in the middle of a digest leaves the token's engine to the others at once.
TEST_F(Processes, ABulkSequenceEndsWithItsProcess) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const platform::Descriptor keep_open(ends[1]);
    std::vector<std::string> arguments = {support::sim_folder() / "token_peer",
                                          support::built_program_folder() / "libGmToken.so", bench.name(), "begin"};
    std::optional<support::Child> holder(std::in_place, platform::Command{.arguments = arguments, .input = ends[0]});
    close(ends[0]);
    holder->wait_for_line("begun");
    // The peer has reported begun and is killed before it can finish, so no call of its own ends
    // the digest.
    holder->process().send_signal(SIGKILL);
    holder.reset();
    HANDLE hash = nullptr;
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
    uint8_t out[32];
    uint32_t size = sizeof out;
    EXPECT_EQ(SKF_DigestFinal(hash, out, &size), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(hash), SAR_OK);
}

/// A process that forks after it has used the bulk lock: the child is another process and waits its turn, where it
/// shared the parent's lock on the file, went ahead at once and took the token's engine from the parent's digest.
TEST_F(Processes, AForkedChildWaitsForItsParentsBulkSequence) {
    uint8_t out[32];
    uint32_t size = sizeof out;
    HANDLE hash = nullptr;
    // A whole digest first, so that the lock has been taken and released once before the fork; the
    // second one is left open across it.
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
    ASSERT_EQ(SKF_DigestFinal(hash, out, &size), SAR_OK);
    ASSERT_EQ(SKF_CloseHandle(hash), SAR_OK);
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Made before the fork, so the child has a copy too, but only the parent reads from it.
    const platform::Descriptor done(ends[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only what a child may do after a fork: its own connection, and no exit handlers.
        DEVHANDLE own = nullptr;
        HANDLE own_hash = nullptr;
        uint8_t digest[32];
        uint32_t length = sizeof digest;
        // The steps stop at the first failure, and the child still writes a byte, n instead of y,
        // so the parent learns of a failure without waiting for more.
        const bool digested = SKF_ConnectDev(bench.name().c_str(), &own) == SAR_OK &&
                              SKF_DigestInit(own, SGD_SM3, nullptr, nullptr, 0, &own_hash) == SAR_OK &&
                              SKF_DigestFinal(own_hash, digest, &length) == SAR_OK;
        const char result = digested ? 'y' : 'n';
        // Returning from here would carry the child on into the fixture's teardown and any tests
        // that follow, as a second copy of the test program.
        _exit(write(ends[1], &result, 1) == 1 ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies without writing gives end of file, and
    // the read below returns 0 instead of blocking for good.
    close(ends[1]);
    pollfd waiting{.fd = done.get(), .events = POLLIN, .revents = 0};
    // A result of 0 means that a whole second passed with neither a byte nor a hangup. A child
    // that had digested, or had died, would make it 1.
    EXPECT_EQ(poll(&waiting, 1, 1000), 0) << "the child digested while the parent's sequence went on";
    // Ending the parent's digest is what lets the child go on, so it must come before the read,
    // which blocks until the child has written.
    EXPECT_EQ(SKF_DigestFinal(hash, out, &(size = sizeof out)), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(hash), SAR_OK);
    char result = 0;
    EXPECT_EQ(read(done.get(), &result, 1), 1);
    EXPECT_EQ(result, 'y') << "and its turn came once the parent's ended";
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
}

TEST_F(Processes, ReadTheCertificateThatAnotherStored) {
    HCONTAINER container = nullptr;
    ASSERT_EQ(SKF_CreateContainer(app, "signer", &container), SAR_OK);
    ECCPUBLICKEYBLOB key{};
    ASSERT_EQ(SKF_GenECCKeyPair(container, SGD_SM2_1, &key), SAR_OK);
    // The bytes are i * 3 modulo 256: byte 85 is 255 and byte 86 is 2. Neighbours differ, so a
    // lost or shifted piece shows in the comparison unless the shift is a multiple of 256.
    Bytes certificate(1000);
    for (size_t i = 0; i < certificate.size(); ++i)
        certificate[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(SKF_ImportCertificate(container, 1, certificate.data(), 1000), SAR_OK);
    support::Child reader = peer(bench.name(), {"certificate", "app", "signer"});
    EXPECT_EQ(reader.wait(), 0);
    EXPECT_EQ(reader.output(), "certificate " + to_hex(certificate) + "\n");
}

TEST_F(Processes, ContainersDeletedElsewhereLeaveDeadHandles) {
    HCONTAINER victim = nullptr;
    ASSERT_EQ(SKF_CreateContainer(app, "victim", &victim), SAR_OK);
    ECCPUBLICKEYBLOB key{};
    ASSERT_EQ(SKF_GenECCKeyPair(victim, SGD_SM2_1, &key), SAR_OK);
    // The peer is waited for before the handle is tried, so the replacement is complete by then.
    support::Child replacer = peer(bench.name(), {"replace", "app", kUserPin, "victim", "fresh"});
    ASSERT_EQ(replacer.wait(), 0) << replacer.output();
    const Bytes e(32, 0x42);
    ECCSIGNATUREBLOB signature{};
    EXPECT_EQ(SKF_ECCSignData(victim, e.data(), 32, &signature), SAR_INVALIDHANDLEERR)
        << "its id now names the other process's container";
    uint32_t type = 9;
    EXPECT_EQ(SKF_GetContainerType(victim, &type), SAR_INVALIDHANDLEERR);
    char names[64] = {};
    uint32_t size = sizeof names;
    ASSERT_EQ(SKF_EnumContainer(app, names, &size), SAR_OK);
    // The list ends each name with a zero byte and itself with another: 5 letters and 2 zeros make
    // 7. The explicit length is needed, as a string built from the literal alone would stop at the
    // first zero.
    EXPECT_EQ(std::string(names, size), std::string("fresh\0\0", 7));
    HCONTAINER fresh = nullptr;
    ASSERT_EQ(SKF_OpenContainer(app, "fresh", &fresh), SAR_OK);
    ASSERT_EQ(SKF_GetContainerType(fresh, &type), SAR_OK);
    EXPECT_EQ(type, 2u) << "with the key the other process made";
    EXPECT_EQ(SKF_ECCSignData(fresh, e.data(), 32, &signature), SAR_OK);
}

// The peer puts the application other in the place of app while this process still holds its
// handle. Calls by that handle, and calls by the old name, must both miss the new application.
TEST_F(Processes, AnApplicationMadeAgainElsewhereIsAnother) {
    ASSERT_EQ(SKF_CreateFile(app, "mine", 16, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);
    // The proof of device authentication for the challenge that the bench fixes.
    Bytes key = from_hex(kDeviceKey).value();
    // The same derivation as in authenticate: a key byte 0x5E, for instance, becomes 0x6D. The
    // proof can be computed before the peer runs because the challenge is known in advance.
    for (uint8_t& byte : key)
        byte ^= 0x33;
    const Bytes proof =
        crypto::encrypt({crypto::Cipher::kSm4, key, {}}, concat({from_hex(kChallenge).value(), Bytes(8, 0)})).value();
    support::Child replacer = peer(bench.name(), {"reapp", "app", "other", to_hex(proof)});
    ASSERT_EQ(replacer.wait(), 0) << replacer.output();

    EXPECT_EQ(SKF_DeleteApplication(device, "app"), SAR_APPLICATION_NOT_EXISTS) << "and the other one stays";
    uint32_t size = 0;
    EXPECT_EQ(SKF_EnumFiles(app, nullptr, &size), SAR_INVALIDHANDLEERR) << "its DF id holds another application";
    EXPECT_EQ(SKF_VerifyPIN(app, USER_TYPE, kUserPin, nullptr), SAR_INVALIDHANDLEERR);
    char names[32] = {};
    size = sizeof names;
    ASSERT_EQ(SKF_EnumApplication(device, names, &size), SAR_OK);
    EXPECT_EQ(std::string(names, size), std::string("other\0\0", 7));
    HAPPLICATION again = nullptr;
    EXPECT_EQ(SKF_OpenApplication(device, "app", &again), SAR_APPLICATION_NOT_EXISTS);
    // The dead handle is given back without checking the result, and app is cleared so that it is
    // not used again.
    SKF_CloseApplication(app);
    app = nullptr;
}

/// The same token as a SCSI unit: commands go as pass-through requests, the bulk cipher with its own command block.
class ScsiToken : public testing::Test {
protected:
    Bench bench{Bench::Way::kScsi};
};

TEST_F(ScsiToken, CiphersAsOpensslDoes) {
    ASSERT_BENCH_READY(bench);
    DEVHANDLE device = nullptr;
    ASSERT_EQ(SKF_ConnectDev(kScsiName, &device), SAR_OK);
    const Bytes key_bytes = from_hex(kMessagingKey).value();
    const Bytes iv = from_hex("0F0E0D0C0B0A09080706050403020100").value();
    HANDLE key = nullptr;
    ASSERT_EQ(SKF_SetSymmKey(device, key_bytes.data(), SGD_SM1_CBC, &key), SAR_OK);
    BLOCKCIPHERPARAM param{};
    std::copy(iv.begin(), iv.end(), param.IV);
    param.IVLen = 16;
    param.PaddingType = 1;
    ASSERT_EQ(SKF_EncryptInit(key, param), SAR_OK);
    Bytes data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13 + 1);
    Bytes enciphered;
    for (size_t done = 0; done < data.size();) {
        // The pieces are 7, 33333, 33333 and 33327 bytes. None is a multiple of 16, so the library
        // has to carry partial blocks from one call to the next.
        const size_t size = std::min<size_t>(done == 0 ? 7 : 33333, data.size() - done);
        // An update can return bytes held back earlier, up to 15 more than it is given. After the
        // first 7 bytes, the next 33333 make 33340, of which 33328 fill whole blocks and 12 wait.
        Bytes part(size + 16);
        uint32_t length = static_cast<uint32_t>(part.size());
        ASSERT_EQ(SKF_EncryptUpdate(key, data.data() + done, static_cast<uint32_t>(size), part.data(), &length),
                  SAR_OK);
        enciphered.insert(enciphered.end(), part.begin(), part.begin() + length);
        done += size;
    }
    Bytes last(32);
    uint32_t length = 32;
    ASSERT_EQ(SKF_EncryptFinal(key, last.data(), &length), SAR_OK);
    enciphered.insert(enciphered.end(), last.begin(), last.begin() + length);
    const platform::Path plain_file = support::home() / "plain";
    ASSERT_TRUE(platform::replace_file(plain_file, data));
    // The library is asked for SM1 and openssl for SM4; the two agree because the simulated token
    // plays SM1 with SM4.
    const auto openssl = support::run({"openssl", "enc", "-sm4-cbc", "-K", to_hex(key_bytes), "-iv", to_hex(iv), "-in",
                                       plain_file, "-out", support::home() / "enciphered"});
    ASSERT_EQ(openssl.status, 0) << openssl.errors;
    EXPECT_EQ(enciphered, platform::read_file(support::home() / "enciphered").value());

    // Each comparison adds 0 or 1. Setups count whatever their status, so a refused and repeated
    // one would show, while blocks count only when the token answered 9000.
    size_t setups = 0, blocks = 0;
    for (const auto& command : bench.take_commands()) {
        setups += command.bytes.starts_with("474D4B01");
        blocks += command.bytes.starts_with("474D4B02") && command.status == "9000";
    }
    EXPECT_EQ(setups, 1u) << "the key goes to the token once";
    // The 100000 bytes fill 6250 blocks exactly, so padding adds a whole block: 100016 bytes, at
    // 4096 to a command, need at least 25.
    EXPECT_GE(blocks, 25u) << "in chunks of the token's 4 KB buffer";
    SKF_DisConnectDev(device);
}
