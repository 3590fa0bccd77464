#include "sim/key_fixture.h"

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
    m_simulator.emplace(m_arguments);
}

std::string OtgKey::control(const std::string& line) {
    return m_simulator.value().control(line);
}

std::vector<KeyCommand> OtgKey::take_commands() {
    std::vector<KeyCommand> commands;
    for (const std::string& line : platform::split(m_simulator.value().take_output(), "\n")) {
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
