/*
 * Plugs in the simulated devices named by the options and then steers them by lines from standard
 * input. plug fills a Devices object, which main keeps until input ends, and obey carries out one
 * line at a time on it. Each line gets one flushed answer, so another program can drive this one
 * in step through pipes.
 */
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "sim/hid_echo.h"
#include "sim/key_pad.h"
#include "sim/media_devices.h"
#include "sim/pen_tablet.h"
#include "sim/serial_device.h"

namespace {

constexpr const char* kUsage = R"(usage: sim_devices [OPTION]...
Plugs simulated devices into the folder that VEMO_SIMULATED_DEVICES names, until its input ends.

  --tablet           the USB pen tablet
  --key-pad          the key pad of a signing screen
  --camera           a camera that shows a picture
  --black-camera     a camera that shows only black
  --microphone       a microphone that hears a tone
  --finger           a finger with minutiae on the fingerprint sensor
  --pen-display      a pen display that draws one stroke
  --serial N         a device on COM<N> that answers "PING" with "PONG"
  --hid-echo         a HID device 1234:5678 that sends back what it gets

Each line of input is answered with "ok" or "error":

  touch X Y PRESSURE    a tablet sample; pressure 0 lifts the pen
  key ok|cancel         a tablet key
  hold MASK             the key pad's keys held, in hexadecimal
)";

// A null pointer means that the device was not asked for, and obey tests for it before use. The
// devices without commands are held here just to keep them alive until main returns.
struct Devices {
    std::unique_ptr<sim::PenTablet> tablet;
    std::unique_ptr<sim::KeyPad> key_pad;
    std::unique_ptr<sim::Camera> camera;
    std::unique_ptr<sim::Microphone> microphone;
    std::unique_ptr<sim::DevicePlug> finger;
    std::unique_ptr<sim::DevicePlug> pen_display;
    std::unique_ptr<sim::SerialDevice> serial;
    std::unique_ptr<sim::HidEcho> hid_echo;
};

// A sawtooth that repeats every 32 samples. The 16000 samples hold exactly 500 periods, so the end
// joins the start without a break.
std::vector<int16_t> tone() {
    constexpr int kCount = 16000;
    std::vector<int16_t> samples;
    samples.reserve(kCount);
    // Values run from (0 - 16) * 900 = -14400 to (31 - 16) * 900 = 13500, which fits 16 bits.
    for (int i = 0; i < kCount; ++i)
        samples.push_back(static_cast<int16_t>((i % 32 - 16) * 900));
    return samples;
}

// Makes devices in the order of the words and stops with false at the first word it does not know;
// those made by then stay in `devices`. Both camera options fill the same slot, so the later one
// replaces the earlier.
bool plug(Devices& devices, const std::vector<std::string>& arguments) {
    // "--serial" also takes the next word, which moves the iterator on. As the last word it has no
    // number, matches no branch and gives false. A number that std::stoi cannot read throws
    // instead, which main reports with exit code 1, not with the usage.
    for (auto word = arguments.begin(); word != arguments.end(); ++word) {
        if (*word == "--tablet")
            devices.tablet = std::make_unique<sim::PenTablet>();
        else if (*word == "--key-pad")
            devices.key_pad = std::make_unique<sim::KeyPad>();
        else if (*word == "--camera")
            devices.camera = std::make_unique<sim::Camera>("camera", "Simulated Camera",
                                                           std::vector{sim::CameraFrame::scene(640, 480)});
        else if (*word == "--black-camera")
            devices.camera = std::make_unique<sim::Camera>("camera", "Simulated Camera",
                                                           std::vector{sim::CameraFrame::solid(640, 480, 0, 0, 0)});
        else if (*word == "--microphone")
            devices.microphone = std::make_unique<sim::Microphone>("microphone", tone());
        else if (*word == "--finger")
            devices.finger = std::make_unique<sim::DevicePlug>("finger", "finger", "minutiae=1\n");
        else if (*word == "--pen-display")
            devices.pen_display = std::make_unique<sim::DevicePlug>(
                "display", "pendisplay", "packets=300,300,0;320,310,400;360,330,500;400,360,500;420,380,0\n");
        else if (*word == "--serial" && word + 1 != arguments.end())
            devices.serial = std::make_unique<sim::SerialDevice>(std::stoi(*++word));
        else if (*word == "--hid-echo")
            devices.hid_echo = std::make_unique<sim::HidEcho>("echo", 0x1234, 0x5678, 0, 8, 8);
        else
            return false;
    }
    return true;
}

// Gives false for an unknown command, for a device that is not plugged in and for arguments that
// do not parse. Words after the expected ones are ignored.
bool obey(Devices& devices, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "touch" && devices.tablet) {
        int x = 0, y = 0, pressure = 0;
        // Fails as soon as one of the three numbers is missing or is not a number, before the
        // tablet is touched.
        if (!(words >> x >> y >> pressure))
            return false;
        devices.tablet->touch(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(pressure));
        return true;
    }
    if (command == "key" && devices.tablet) {
        std::string key;
        words >> key;
        // A missing word leaves the key empty, which is refused here too.
        if (key != "ok" && key != "cancel")
            return false;
        devices.tablet->press(key == "ok" ? 0xFF : 0x00);
        return true;
    }
    if (command == "hold" && devices.key_pad) {
        unsigned mask = 0;
        // The range is tested before the value is narrowed to a byte: "1F" gives 31 and is held,
        // while "100" gives 256 and is an error rather than a mask of 0.
        if (!(words >> std::hex >> mask) || mask > 0xFF)
            return false;
        devices.key_pad->hold(static_cast<uint8_t>(mask));
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Declared outside the try block, so that the devices outlive it and stay plugged in while
    // input is read.
    Devices devices;
    try {
        // Wrong or absent options end with 2 and the usage; a device that cannot be made throws
        // and ends with 1.
        if (arguments.empty() || !plug(devices, arguments)) {
            std::cerr << kUsage;
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << "sim_devices: " << error.what() << "\n";
        return 1;
    }
    // Printed once all devices are made, and flushed by std::endl, so a program that waits for
    // this line knows that they are ready.
    std::cout << "plugged in at " << sim::device_folder().string() << std::endl;
    // End of input is the normal way to stop: main returns and the devices are destroyed with it.
    for (std::string line; std::getline(std::cin, line);)
        std::cout << (obey(devices, line) ? "ok" : "error") << std::endl;
    return 0;
}
