#pragma once

#include "support/controlled_simulator.h"

/// Simulated pads and keys for tests (a test RUNS sim_key). Making one sets the secrets that the libraries need, and
/// the variables by which this process, and those that it starts from then on, find the device and the relay.
namespace sim {

constexpr const char* kPadUserPin = "12345678";
constexpr const char* kPadSoPin = "so-secret";
constexpr const char* kChannelKeyHex = "000102030405060708090A0B0C0D0E0F";
constexpr const char* kDeviceAuthKeyHex = "F0E1D2C3B4A5968778695A4B3C2D1E0F";

/// One command as the device got it, in upper-case hexadecimal.
struct KeyCommand {
    std::string cdb;
    std::string data;
    size_t reply_room = 0;
};

/// A key that has no application yet. `options` are those of `sim_key --help`.
class OtgKey {
public:
    explicit OtgKey(const std::string& name = "key", std::vector<std::string> options = {});

    void unplug();
    /// Plugs it in again, with all that was stored on it.
    void plug_in();

    /// One line of the simulator's control language, such as "truncate CA 100". Gives the answer.
    std::string control(const std::string& line);

    /// The commands since the last call, or since it was plugged in.
    std::vector<KeyCommand> take_commands();
    /// Only the CLA, INS, P1 and P2 of each, such as "80C60000".
    std::vector<std::string> take_instructions();

private:
    std::vector<std::string> m_arguments;
    std::optional<support::ControlledSimulator> m_simulator;
};

struct PenSample {
    int x;         ///< 0 to 6143
    int y;         ///< 0 to 3071
    int pressure;  ///< up to 1023; 0 lifts the pen
};

/// A pad that is ready for use: it has its application, its PINs and a key of its own.
class SigningPad : public OtgKey {
public:
    explicit SigningPad(std::vector<std::string> options = {});

    /// Whether it is in signing mode and somebody reads its pen. Wait for this before writing.
    bool capturing() { return control("capturing") == "yes"; }
    void write(const std::vector<PenSample>& samples);
    /// "ok", "cancel" or "clear".
    void press(const std::string& button) { control("button " + button); }

    /// x and y of the key that vouches for its event keys.
    Bytes device_key() { return from_hex(control("device-key")).value(); }
};

}  // namespace sim
