#include <iostream>

#include "platform/secrets.h"
#include "sim/control_lines.h"
#include "sim/options.h"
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

Options parse(const sim::Options& given) {
    if (!given.words().empty())
        throw std::invalid_argument("unexpected " + given.words().front());
    Options options;
    options.model.is_pad = given.on("pad");
    options.blank = given.on("blank");
    options.cd_rom = given.on("cd-rom");
    options.service_only = given.on("service-only");
    options.trace = given.on("trace");
    options.name = given.text("name", options.name);
    options.state_file = given.text("state");
    options.label = given.text("label", options.label);
    options.model.firmware = from_hex(given.text("firmware", to_hex(options.model.firmware))).value_or(Bytes());
    if (options.model.firmware.size() != 2)
        throw std::invalid_argument("--firmware takes two bytes in hexadecimal");
    return options;
}

[[noreturn]] void run(const sim::Options& given) {
    Options options = parse(given);
    options.model.initial_channel_key = configured_key("KeyChannelKey");
    options.model.default_auth_key = configured_key("KeyDeviceAuthKey");
    try {
        Simulator simulator(options);
        std::cout << "ready in " + sim::device_folder().string() + "\n" << std::flush;
        sim::answer_control_lines([&](const std::string& line) { return simulator.control(line); });
    } catch (const Refusal&) {
        throw std::runtime_error("sim_key: " + options.state_file.string() + " is damaged");
    }
}

}  // namespace

int main(int argc, char** argv) {
    return sim::run_tool(argc, argv, {"name", "state", "label", "firmware"}, kUsage, run,
                         {"pad", "blank", "cd-rom", "service-only", "trace"});
}
