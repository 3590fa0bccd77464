#pragma once

#include <optional>
#include <string>
#include <vector>

#include "GmToken.h"
#include "support/controlled_simulator.h"

/// A simulated token for tests, reached the way a real one is: through pcscd and its virtual reader, or as a SCSI
/// unit of the simulated bus. pcscd and the virtual reader run in a network namespace of their own, as the reader
/// listens on every address. That takes root, or a user namespace in which this user is root; where neither can be
/// had, the bench is `unavailable` and a test skips with the reason.
namespace token_test {

/// The secure-messaging key that the library and the token share in these tests.
constexpr const char* kMessagingKey = "0123456789ABCDEFFEDCBA9876543210";
constexpr const char* kDeviceKey = "00112233445566778899AABBCCDDEEFF";
constexpr const char* kChallenge = "1122334455667788";
constexpr const char* kReaderName = "ZN USB TOKEN TORVEX 00 00";
constexpr const char* kScsiName = "sim:token.scsi";

class Bench {
public:
    enum class Way { kPcsc, kScsi };
    enum class Isolation { kAsRoot, kUserNamespace };

    /// Fails the test, and is not `ready`, when the way cannot be had here.
    explicit Bench(Way way = Way::kPcsc);
    ~Bench();

    bool ready() const { return m_ready; }
    /// Why this machine cannot run the bench at all, or empty.
    const std::string& unavailable() const { return m_unavailable; }
    const std::string& name() const { return m_name; }

    void unplug();
    /// Plugs it in again with all that it stored, and waits until the library lists it.
    void plug_in();

    /// One line of the simulator's control language (sim_token --help). Gives the answer.
    std::string control(const std::string& line);
    /// The commands since the last call, in upper-case hexadecimal, and their status words.
    struct Command {
        std::string bytes;
        std::string status;
    };
    std::vector<Command> take_commands();

    /// The names that SKF_EnumDev lists now.
    static std::vector<std::string> listed();

private:
    void start_pcscd();
    void start_card();

    Way m_way;
    Isolation m_isolation = Isolation::kAsRoot;
    bool m_ready = false;
    std::string m_unavailable;
    std::string m_name;
    platform::Path m_folder;
    std::optional<support::Child> m_pcscd;
    std::optional<support::ControlledSimulator> m_card;
};

/// Skips the test where the bench cannot run here, and fails it where the bench should have but did not start.
#define ASSERT_BENCH_READY(bench)                  \
    do {                                           \
        if (!(bench).unavailable().empty())        \
            GTEST_SKIP() << (bench).unavailable(); \
        ASSERT_TRUE((bench).ready());              \
    } while (false)

/// Authenticates the device, as an application's creator must, with the bench's key or another.
uint32_t authenticate(DEVHANDLE device, const std::string& key_hex = kDeviceKey);

}  // namespace token_test
