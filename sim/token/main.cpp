// The token simulator: the card behind a vpcd connection (the virtual reader of pcscd) or a SCSI unit of the device
// bus, with a control language on standard input and a trace of every command on standard output.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "card.h"
#include "crypto/random.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "platform/text.h"
#include "sim/control_lines.h"
#include "sim/device_bus.h"
#include "sim/options.h"

namespace {

using namespace sim::token;
using platform::Deadline;

constexpr const char* kUsage = R"(usage: sim_token [OPTION]...
Plays a USB token, reached through vpcd (the virtual reader of pcscd) or as a SCSI CD-ROM unit of the simulated bus.

  --vpcd PORT        connects to vpcd on 127.0.0.1 at this port
  --scsi WORD        plugs in as a SCSI unit of the folder that VEMO_SIMULATED_DEVICES names
  --state FILE       keeps what is stored on the token; without it nothing is kept
  --mac-key HEX      the 16-byte key of the commands of the master file, for a new token
  --device-key HEX   the 16-byte device-authentication key, for a new token
  --label TEXT       the label of a new token
  --trace            prints each command ("> HEX") and its status ("< SW LENGTH")

Each line of input is answered with "NUMBER: ANSWER":

  challenge HEX      fixes the eight bytes that every challenge gives
  fail HEX [SW]      the next command that starts with these bytes is refused with SW (6F00), not carried out
  fail-after N HEX   the same, for the one after N more such commands
  vanish HEX         the token dies in the middle of the next command that starts with these bytes
  answer HEX DATA    the next command that starts with these bytes is answered with DATA and 9000, not carried out
  ignore HEX         the next command that starts with these bytes is answered with 9000 alone, not carried out
  ignore-after N HEX the same, for the one after N more such commands
  ping               answers "pong"
)";

constexpr size_t kKeySize = 16;
constexpr int kConnectAttempts = 500;
constexpr auto kConnectPause = std::chrono::milliseconds(20);
const Bytes kAtr = {0x3B, 0x80, 0x01, 0x81};

struct Options {
    uint16_t vpcd_port = 0;
    std::string scsi_name;
    platform::Path state_file;
    Bytes mac_key;
    Bytes device_key;
    std::string label = "TORVEX";
    bool trace = false;
};

struct Fault {
    Bytes prefix;
    size_t skip = 0;
    uint16_t status = 0x6F00;
    bool vanish = false;
    std::optional<Bytes> answer;
};

class Simulator {
public:
    explicit Simulator(Options options) : m_options(std::move(options)), m_card(load_or_make()) {}

    /// The reply with its status bytes, or nothing when the token dies now.
    std::optional<Bytes> exchange(ByteView command, Transport transport) {
        const std::scoped_lock lock(m_mutex);
        if (m_options.trace)
            std::cout << "> " << to_hex(command) << "\n" << std::flush;
        Reply reply;
        if (const auto fault = matching_fault(command)) {
            if (fault->vanish)
                return std::nullopt;
            reply.status = fault->answer ? kOk : fault->status;
            reply.data = fault->answer.value_or(Bytes());
        } else {
            reply = m_card.process(command, transport);
        }
        if (m_card.changed() && !m_options.state_file.empty() &&
            !platform::replace_file(m_options.state_file, m_card.image().serialise()))
            throw std::runtime_error("cannot store the image");
        if (m_options.trace)
            std::cout << "< " << platform::formatted("%04X", reply.status) << " " << reply.data.size() << "\n"
                      << std::flush;
        Bytes whole = std::move(reply.data);
        append_be<uint16_t>(whole, reply.status);
        return whole;
    }

    void power_off() {
        const std::scoped_lock lock(m_mutex);
        m_card.power_off();
    }

    std::string control(const std::string& line) {
        const std::vector<std::string> words = platform::split(line, " ");
        const std::scoped_lock lock(m_mutex);
        if (words.size() == 2 && words[0] == "challenge") {
            m_card.fix_challenge(from_hex(words[1]).value());
        } else if (words.size() >= 2 && words[0] == "fail") {
            m_faults.push_back({from_hex(words[1]).value(), 0,
                                static_cast<uint16_t>(words.size() > 2 ? std::stoul(words[2], nullptr, 16) : 0x6F00)});
        } else if (words.size() == 3 && words[0] == "fail-after") {
            m_faults.push_back({from_hex(words[2]).value(), std::stoul(words[1])});
        } else if (words.size() == 2 && words[0] == "vanish") {
            m_faults.push_back({from_hex(words[1]).value(), 0, 0, true});
        } else if (words.size() == 3 && words[0] == "answer") {
            m_faults.push_back({from_hex(words[1]).value(), 0, 0, false, from_hex(words[2]).value()});
        } else if (words.size() == 2 && words[0] == "ignore") {
            m_faults.push_back({from_hex(words[1]).value(), 0, 0, false, Bytes()});
        } else if (words.size() == 3 && words[0] == "ignore-after") {
            m_faults.push_back({from_hex(words[2]).value(), std::stoul(words[1]), 0, false, Bytes()});
        } else if (line == "ping") {
            return "pong";
        } else {
            throw std::invalid_argument(line);
        }
        return "ok";
    }

private:
    Image load_or_make() {
        if (!m_options.state_file.empty())
            if (const auto stored = platform::read_file(m_options.state_file))
                if (auto image = Image::parse(*stored))
                    return std::move(*image);
        if (m_options.mac_key.size() != kKeySize || m_options.device_key.size() != kKeySize)
            throw std::runtime_error("a new token needs --mac-key and --device-key");
        Image image;
        image.mac_key = m_options.mac_key;
        image.device_key = m_options.device_key;
        image.serial = crypto::random_bytes(8);
        image.device_info.data.assign(160, 0);
        std::ranges::copy(ByteView(m_options.label).first(std::min<size_t>(32, m_options.label.size())),
                          image.device_info.data.begin());
        const std::string issuer = "Torvex test issuer";
        std::ranges::copy(issuer, image.device_info.data.begin() + 96);
        return image;
    }

    std::optional<Fault> matching_fault(ByteView command) {
        for (auto fault = m_faults.begin(); fault != m_faults.end(); ++fault) {
            if (command.size() < fault->prefix.size() ||
                !std::equal(fault->prefix.begin(), fault->prefix.end(), command.begin()))
                continue;
            if (fault->skip > 0) {
                --fault->skip;
                continue;
            }
            Fault taken = *fault;
            m_faults.erase(fault);
            return taken;
        }
        return std::nullopt;
    }

    Options m_options;
    std::mutex m_mutex;
    Card m_card;
    std::vector<Fault> m_faults;
};

bool read_frame(int socket, Bytes& frame) {
    Bytes length;
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    if (platform::read_exactly(socket, length, 2, Deadline::never()) != platform::IoResult::kDone)
        return false;
    frame.clear();
    setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    return platform::read_exactly(socket, frame, load_be<uint16_t>(length), Deadline::never()) ==
           platform::IoResult::kDone;
}

bool write_frame(int socket, ByteView data) {
    Bytes frame;
    append_be<uint16_t>(frame, static_cast<uint16_t>(data.size()));
    append(frame, data);
    return platform::write_all(socket, frame) == platform::IoResult::kDone;
}

/// The card's side of vpcd: one-byte frames switch power (0 off, 1 on, 2 reset) or ask for the ATR (4).
[[noreturn]] void serve_vpcd(Simulator& simulator, uint16_t port) {
    // vpcd listens once pcscd has loaded it, which may be a moment after we start.
    platform::Descriptor socket;
    for (int attempt = 0; attempt < kConnectAttempts && !socket; ++attempt) {
        socket = platform::connect_tcp("127.0.0.1", port, std::chrono::seconds(1));
        if (!socket)
            std::this_thread::sleep_for(kConnectPause);
    }
    if (!socket) {
        std::cerr << "sim_token: vpcd does not answer on port " << port << "\n";
        std::_Exit(1);
    }
    int on = 1;
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::cout << "ready\n" << std::flush;
    for (Bytes frame; read_frame(socket.get(), frame);) {
        if (frame.size() == 1) {
            if (frame[0] == 0 || frame[0] == 2)
                simulator.power_off();
            if (frame[0] == 4 && !write_frame(socket.get(), kAtr))
                break;
            continue;
        }
        const auto reply = simulator.exchange(frame, Transport::kPcsc);
        if (!reply)
            std::_Exit(0);  // as if pulled out in the middle of the command
        if (!write_frame(socket.get(), *reply))
            break;
    }
    std::cerr << "sim_token: vpcd closed the connection\n";
    std::_Exit(1);
}

/// The SCSI unit: a command goes in with one request and its reply, status appended, comes out with the next.
/// A CDB of FD carries a bulk cipher command, whose sub-command is its second byte.
std::unique_ptr<sim::ScsiPort> plug_scsi(Simulator& simulator, const std::string& name) {
    auto pending = std::make_shared<std::optional<Bytes>>();
    sim::ScsiUnit unit;
    unit.vendor = "ZN VEMO";
    unit.product = "TorvexAuto";
    unit.cd_rom = true;
    unit.on_data_out = [&simulator, pending](ByteView cdb, ByteView data) {
        if (cdb.empty())
            return false;
        Bytes command;
        if (cdb[0] == 0xFD && cdb.size() >= 2) {
            command = {0x47, 0x4D, 0x4B, cdb[1]};
            append_be<uint16_t>(command, static_cast<uint16_t>(data.size()));
            append(command, data);
        } else if (cdb[0] == 0xFF) {
            command = to_bytes(data);
        } else {
            return false;
        }
        *pending = simulator.exchange(command, Transport::kScsi);
        if (!*pending)
            std::_Exit(0);
        return true;
    };
    unit.on_data_in = [pending](ByteView, size_t) -> std::optional<Bytes> {
        return std::exchange(*pending, std::nullopt).value_or(Bytes{0x6F, 0x00});
    };
    return std::make_unique<sim::ScsiPort>(name, std::move(unit));
}

Options parse(const sim::Options& given) {
    const int64_t port = given.number("vpcd", 0);
    if (port < 0 || port > UINT16_MAX)
        throw std::invalid_argument("--vpcd takes a port number");
    if (!given.words().empty())
        throw std::invalid_argument("unexpected " + given.words().front());
    Options options;
    options.vpcd_port = static_cast<uint16_t>(port);
    options.scsi_name = given.text("scsi");
    options.state_file = given.text("state");
    options.mac_key = from_hex(given.text("mac-key")).value_or(Bytes());
    options.device_key = from_hex(given.text("device-key")).value_or(Bytes());
    options.label = given.text("label", options.label);
    options.trace = given.on("trace");
    if ((options.vpcd_port == 0) == options.scsi_name.empty())
        throw std::invalid_argument("either --vpcd or --scsi is needed");
    return options;
}

[[noreturn]] void run(const sim::Options& given) {
    const Options options = parse(given);
    Simulator simulator(options);
    std::unique_ptr<sim::ScsiPort> scsi;
    if (options.vpcd_port != 0) {
        std::thread([&simulator, port = options.vpcd_port] { serve_vpcd(simulator, port); }).detach();
    } else {
        scsi = plug_scsi(simulator, options.scsi_name);
        std::cout << "ready\n" << std::flush;
    }
    sim::answer_control_lines([&](const std::string& line) { return simulator.control(line); });
}

}  // namespace

int main(int argc, char** argv) {
    return sim::run_tool(argc, argv, {"vpcd", "scsi", "state", "mac-key", "device-key", "label"}, kUsage, run,
                         {"trace"});
}
