#pragma once

#include <mutex>

#include "card.h"
#include "sim/device_bus.h"

namespace sim::key {

struct Options {
    std::string name = "key";
    platform::Path state_file;
    std::string label = "K";
    Model model;
    bool blank = false;
    bool cd_rom = false;
    bool service_only = false;
    bool trace = false;
};

/// A card behind its USB interfaces, with a way for a test or a person to play the signer and to cause trouble.
class Simulator {
public:
    /// Plugs the device in. Throws when its stored state cannot be read.
    explicit Simulator(Options options);

    /// Carries out one line of the control language and gives its answer. Throws when it is not understood.
    std::string control(const std::string& line);

private:
    struct Fault {
        std::string kind;
        std::string argument;
    };

    void load_or_make_store();
    void save_store();
    bool take_command(ByteView cdb, ByteView data);
    std::optional<Bytes> give_reply(ByteView cdb, size_t capacity);
    std::optional<Bytes> answer(ByteView header, ByteView data);
    void report(ByteView body);

    Options m_options;
    std::mutex m_mutex;
    Card m_card;
    Bytes m_saved;
    std::optional<Bytes> m_reply;
    std::map<uint8_t, Fault> m_faults;  ///< for the next command with this instruction
    std::optional<HidPort> m_pen;
    std::optional<ScsiPort> m_unit;
    std::optional<UsbPlug> m_plug;
};

}  // namespace sim::key
