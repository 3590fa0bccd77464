/*
 * Sets up a simulated token that the library finds as it would a real one, over PC/SC or SCSI. The
 * constructor stores the messaging key, prepares the chosen way and plugs the token in, and only
 * then marks the bench ready. Over PC/SC, pcscd has to start first, because the token's process
 * joins its network namespace. Control lines to that process steer it, and its trace is turned
 * back into commands and their status. The file also holds the helper that authenticates a test to
 * the device.
 */
#include "token_bench.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "crypto/cipher.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "sim/device_bus.h"
#include "support/home.h"
#include "support/wait.h"

namespace token_test {
namespace {

// The reader configuration and the token's command line must name the same port. It cannot clash
// with others on the host, since both ends sit in a network namespace of their own.
constexpr const char* kVpcdPort = "35963";
constexpr const char* kVpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
constexpr const char* kPcscd = "/usr/sbin/pcscd";

std::string reader_configuration() {
    return platform::formatted(
        "FRIENDLYNAME \"ZN USB TOKEN TORVEX\"\nDEVICENAME /dev/null:%s\nLIBPATH %s\nCHANNELID %s\n", kVpcdPort,
        kVpcdDriver, kVpcdPort);
}

/// Root runs pcscd in namespaces of its own. Anyone else maps itself to root in a new user namespace, where it
/// must also be able to mount and bring up its loopback; the kernel may forbid either, and then the PC/SC tests
/// cannot run here at all.
std::optional<Bench::Isolation> isolation() {
    if (geteuid() == 0)
        return Bench::Isolation::kAsRoot;
    // Tries what start_pcscd will need, a mount over /run and the loopback, in namespaces that
    // vanish when the trial ends.
    const support::Finished trial = support::run({"unshare", "--user", "--map-root-user", "--mount", "--net", "sh",
                                                  "-c", "mount -t tmpfs tmpfs /run && ip link set lo up"});
    if (trial.status == 0)
        return Bench::Isolation::kUserNamespace;
    return std::nullopt;
}

}  // namespace

// An early return leaves m_ready false: missing programs count as a test failure, while a user
// without the rights gets a reason in m_unavailable. Later trouble throws.
Bench::Bench(Way way) : m_way(way), m_name(way == Way::kPcsc ? kReaderName : kScsiName) {
    if (way == Way::kPcsc) {
        if (!platform::file_exists(kPcscd) || !platform::file_exists(kVpcdDriver)) {
            ADD_FAILURE() << "pcscd and the virtual reader are needed";
            return;
        }
        const auto chosen = isolation();
        if (!chosen) {
            m_unavailable = "PC/SC tests need root or user namespaces, and this user has neither";
            return;
        }
        m_isolation = *chosen;
    }
    // Stored before the token appears. The simulator is started with the same key, so that both
    // sides agree on secure messaging.
    if (!platform::secrets::set("TokenMessagingKey", kMessagingKey))
        throw std::runtime_error("cannot store a secret");
    m_folder = support::home() / "token";
    platform::make_folders(m_folder);
    if (way == Way::kPcsc)
        start_pcscd();
    else
        sim::device_folder();
    plug_in();
    m_ready = true;
}

// The token goes before pcscd, whose reader it is connected to.
Bench::~Bench() {
    m_card.reset();
    m_pcscd.reset();
}

void Bench::start_pcscd() {
    const platform::Path configuration = m_folder / "readers";
    const platform::Path sockets = m_folder / "run";
    platform::make_folders(configuration);
    platform::make_folders(sockets);
    if (!platform::replace_file(configuration / "vpcd", reader_configuration()))
        throw std::runtime_error("cannot write the reader configuration");
    // A /run of its own, so that it meets no other pcscd; its socket lands in our folder.
    const std::string script =
        "mount -t tmpfs tmpfs /run && mkdir /run/pcscd && mount --bind \"$1\" /run/pcscd && "
        "ip link set lo up && exec \"$2\" -f -c \"$3\"";
    std::vector<std::string> arguments = {"unshare", "--mount", "--net"};
    // The user namespace goes in right after unshare; it is what gives an ordinary user the right
    // to the other two.
    if (m_isolation == Isolation::kUserNamespace)
        arguments.insert(arguments.begin() + 1, {"--user", "--map-root-user"});
    // The second sh becomes $0 and the paths $1 to $3. Passed as arguments, they need no quoting
    // inside the script.
    arguments.insert(arguments.end(), {"sh", "-c", script, "sh", sockets, kPcscd, configuration});
    // Both unshare and the script replace themselves by exec, so the process id kept here ends up
    // as that of pcscd itself, which start_card relies on.
    m_pcscd.emplace(platform::Command{.arguments = arguments, .own_group = true});
    const platform::Path socket = sockets / "pcscd.comm";
    if (!support::wait_until([&] { return platform::file_exists(socket); }))
        throw std::runtime_error("pcscd did not start: " + m_pcscd->errors());
    // Tells the PC/SC client library in this process, and in children started later, which socket
    // to use. It must be set before the library first looks for readers.
    setenv("PCSCLITE_CSOCK_NAME", socket.c_str(), 1);
}

void Bench::start_card() {
    std::vector<std::string> arguments = {support::sim_folder() / "sim_token",
                                          "--trace",
                                          "--state",
                                          m_folder / "token.state",
                                          "--mac-key",
                                          kMessagingKey,
                                          "--device-key",
                                          kDeviceKey};
    if (m_way == Way::kPcsc) {
        // Inside pcscd's network namespace, the token can reach the virtual reader's port on the
        // loopback there.
        const std::string namespaces = "/proc/" + std::to_string(m_pcscd->process().pid()) + "/ns/";
        std::vector<std::string> enter = {"nsenter", "--net=" + namespaces + "net", "--"};
        // Without root, the user namespace that owns the network one has to be joined as well.
        if (m_isolation == Isolation::kUserNamespace)
            enter.insert(enter.begin() + 1, {"--user=" + namespaces + "user", "--preserve-credentials"});
        arguments.insert(arguments.begin(), enter.begin(), enter.end());
        arguments.insert(arguments.end(), {"--vpcd", kVpcdPort});
    } else {
        arguments.insert(arguments.end(), {"--scsi", "token"});
    }
    m_card.emplace(arguments);
}

// Returns only once the library has stopped listing the token. A listing that fails counts as gone
// too, since listed is then empty.
void Bench::unplug() {
    m_card.reset();
    if (!support::wait_until([&] {
            const auto names = listed();
            return std::ranges::find(names, m_name) == names.end();
        }))
        throw std::runtime_error("the token is still listed");
}

void Bench::plug_in() {
    start_card();
    if (!support::wait_until([&] {
            const auto names = listed();
            return std::ranges::find(names, m_name) != names.end();
        }))
        throw std::runtime_error("the token is not listed");
    // Sent after every start, because a new simulator process knows nothing of a challenge fixed
    // in an earlier one.
    control(std::string("challenge ") + kChallenge);
}

std::string Bench::control(const std::string& line) {
    return m_card.value().control(line);
}

// Pairs the trace's lines: "> " opens a command and the next "< " gives its status, the first four
// hex digits of the reply. A command without a reply keeps an empty status, and a reply before any
// command is dropped.
std::vector<Bench::Command> Bench::take_commands() {
    std::vector<Command> commands;
    for (const std::string& line : platform::split(m_card.value().take_output(), "\n")) {
        if (line.starts_with("> "))
            commands.push_back({line.substr(2), ""});
        else if (line.starts_with("< ") && !commands.empty())
            commands.back().status = line.substr(2, 4);
    }
    return commands;
}

// Asks for the size first and then for the list. If the list grows in between, the second call can
// fail and the result is empty, which plug_in's polling simply tries again.
std::vector<std::string> Bench::listed() {
    uint32_t size = 0;
    if (SKF_EnumDev(1, nullptr, &size) != SAR_OK)
        return {};
    std::string list(size, '\0');
    if (SKF_EnumDev(1, list.data(), &size) != SAR_OK)
        return {};
    std::vector<std::string> names;
    for (const std::string& name : platform::split(list, std::string(1, '\0')))
        if (!name.empty())
            names.push_back(name);
    return names;
}

// Encrypts the token's 8-byte challenge, followed by 8 zero bytes to fill one 16-byte block, and
// returns the result of the first call that fails or of SKF_DevAuth.
uint32_t authenticate(DEVHANDLE device, const std::string& key_hex) {
    uint8_t challenge[8] = {};
    if (const uint32_t result = SKF_GenRandom(device, challenge, sizeof challenge); result != SAR_OK)
        return result;
    Bytes key = from_hex(key_hex).value();
    for (uint8_t& byte : key)
        byte ^= 0x33;  // the token's SSF33 is played by SM4 under this key
    const auto proof =
        crypto::encrypt({crypto::Cipher::kSm4, key, {}}, concat({ByteView(challenge, sizeof challenge), Bytes(8, 0)}));
    return SKF_DevAuth(device, proof->data(), static_cast<uint32_t>(proof->size()));
}

}  // namespace token_test
