#include "sim/key_fixture.h"

#include <sys/socket.h>

#include "platform/folders.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "sim/device_bus.h"
#include "support/home.h"

namespace sim {
namespace {

void prepare_surroundings() {
    device_folder();
    setenv("VEMO_RELAY_FOLDER", platform::make_private_folder(platform::runtime_folder() / "relay").c_str(), 1);
    const std::pair<const char*, const char*> secrets[] = {{"KeyChannelKey", kChannelKeyHex},
                                                           {"KeyDeviceAuthKey", kDeviceAuthKeyHex},
                                                           {"PadSoPin", kPadSoPin},
                                                           {"PadUserPin", kPadUserPin}};
    for (const auto& [name, value] : secrets)
        if (!platform::secrets::set(name, value))
            throw std::runtime_error("cannot store a secret");
}

std::vector<std::string> as_pad(std::vector<std::string> options) {
    options.emplace_back("--pad");
    return options;
}

}  // namespace

OtgKey::OtgKey(const std::string& name, std::vector<std::string> options) : m_arguments(std::move(options)) {
    prepare_surroundings();
    m_arguments.insert(m_arguments.begin(), {support::sim_folder() / "sim_key", "--trace", "--name", name, "--state",
                                             support::home() / (name + ".state")});
    plug_in();
}

void OtgKey::unplug() {
    m_simulator.reset();
}

void OtgKey::plug_in() {
    int ends[2] = {-1, -1};
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    const platform::Descriptor input(ends[0]);
    m_control = platform::Descriptor(ends[1]);
    m_lines_sent = 0;
    m_output_taken = 0;
    m_simulator.emplace(platform::Command{.arguments = m_arguments, .input = input.get()});
    m_simulator->wait_for_line("ready");
}

std::string OtgKey::control(const std::string& line) {
    platform::write_all(m_control.get(), line + "\n");
    std::string answer = m_simulator.value().wait_for_line(std::to_string(++m_lines_sent) + ": ");
    if (answer == "not understood")
        throw std::invalid_argument(line);
    return answer;
}

std::vector<KeyCommand> OtgKey::take_commands() {
    const std::string output = m_simulator.value().output();
    std::vector<KeyCommand> commands;
    for (const std::string& line : platform::split(output.substr(std::exchange(m_output_taken, output.size())), "\n")) {
        const std::vector<std::string> words = platform::split(line, " ");
        if (line.starts_with("> "))
            commands.push_back({words.at(1), words.at(2)});
        else if (line.starts_with("< ") && !commands.empty())
            commands.back().reply_room = std::stoul(words.at(1));
    }
    return commands;
}

std::vector<std::string> OtgKey::take_instructions() {
    constexpr size_t kVendorBytes = 4;
    constexpr size_t kInstructionDigits = 8;
    std::vector<std::string> instructions;
    for (const KeyCommand& command : take_commands())
        instructions.push_back(command.cdb.substr(kVendorBytes, kInstructionDigits));
    return instructions;
}

SigningPad::SigningPad(std::vector<std::string> options) : OtgKey("pad", as_pad(std::move(options))) {}

void SigningPad::write(const std::vector<PenSample>& samples) {
    std::string line = "pen";
    for (const PenSample& sample : samples)
        line += platform::formatted(" %d %d %d", sample.x, sample.y, sample.pressure);
    control(line);
}

}  // namespace sim
