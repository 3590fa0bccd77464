#include <unistd.h>

#include <iostream>

#include "platform/secrets.h"
#include "simulator.h"

namespace {

using namespace sim::key;

constexpr const char* kUsage = R"(usage: sim_key [OPTION]...
Plugs a simulated OTG key or signing pad into the folder that VEMO_SIMULATED_DEVICES names.

  --pad            a signing pad, ready for use under the secrets PadSoPin and PadUserPin
  --blank          a pad without its application, as before initDev
  --name WORD      tells devices apart and orders them
  --state FILE     keeps what is stored on the device; without it nothing is kept
  --label TEXT     the label of a new device
  --firmware HEX   two bytes
  --cd-rom         appears as a CD-ROM instead of a disk
  --service-only   denies its key commands to every program but PadService
  --trace          prints each command ("> CDB DATA") and the room for each reply ("< COUNT")

Secrets that are missing are made. Each line of input is answered with "NUMBER: ANSWER":

  pen X Y PRESSURE ...      pen samples, in signing mode
  button ok|cancel|clear    a button, in signing mode
  report HEX                any input report
  capturing                 whether the pad is in signing mode and somebody reads its pen
  device-key                the pad's own public key
  challenge HEX             fixes the eight random bytes of proofs and MACs
  fail|stall|vanish INS     the next command with that instruction byte fails, never ends, or unplugs the device
  truncate INS COUNT        its reply is cut, status included
  reply INS HEX             it is not carried out, and gets this status and data
)";

Bytes configured_key(std::string_view name) {
    const auto key = platform::secrets::key_or_generate(name, kBlock);
    if (!key || key->size() != kBlock)
        throw std::runtime_error("the secret " + std::string(name) + " is not a key of 16 bytes");
    return to_bytes(key->view());
}

std::optional<Options> parse(const std::vector<std::string>& arguments) {
    Options options;
    std::string state_file;
    std::string firmware = to_hex(options.model.firmware);
    const std::map<std::string, bool*> switches = {{"--pad", &options.model.is_pad},
                                                   {"--blank", &options.blank},
                                                   {"--cd-rom", &options.cd_rom},
                                                   {"--service-only", &options.service_only},
                                                   {"--trace", &options.trace}};
    const std::map<std::string, std::string*> values = {
        {"--name", &options.name}, {"--state", &state_file}, {"--label", &options.label}, {"--firmware", &firmware}};
    for (auto word = arguments.begin(); word != arguments.end(); ++word) {
        if (switches.contains(*word))
            *switches.at(*word) = true;
        else if (const auto value = values.find(*word); value != values.end() && ++word != arguments.end())
            *value->second = *word;
        else
            return std::nullopt;
    }
    options.state_file = state_file;
    options.model.firmware = from_hex(firmware).value_or(Bytes());
    return options.model.firmware.size() == 2 ? std::optional(options) : std::nullopt;
}

std::string answer_to(Simulator& simulator, const std::string& line) {
    try {
        return simulator.control(line);
    } catch (const std::exception&) {
        return "not understood";
    }
}

[[noreturn]] void run(Options options) {
    options.model.initial_channel_key = configured_key("KeyChannelKey");
    options.model.default_auth_key = configured_key("KeyDeviceAuthKey");
    Simulator simulator(options);
    std::cout << "ready in " + sim::device_folder().string() + "\n" << std::flush;

    int number = 0;
    for (std::string line; std::getline(std::cin, line);)
        std::cout << std::to_string(++number) + ": " + answer_to(simulator, line) + "\n" << std::flush;
    for (;;)
        pause();
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse({argv + 1, argv + argc});
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        run(*options);
    } catch (const Refusal&) {
        std::cerr << "sim_key: " << options->state_file << " is damaged\n";
    } catch (const std::exception& error) {
        std::cerr << "sim_key: " << error.what() << "\n";
    }
    return 1;
}
