#pragma once

#include <functional>
#include <memory>

#include "platform/socket.h"

/// The device's end of a simulated USB cable (docs/simulated-devices.md). Each object here is plugged in for as long as
/// it and its process live. `name` is a short ASCII word that tells devices apart and orders them. A constructor
/// that cannot plug in throws. Handlers run on threads of the object, one handler at a time.
namespace sim {

/// The folder that VEMO_SIMULATED_DEVICES names. When it names none, one is made below this user's runtime folder and
/// the variable is set, for this process and those that it starts: a fixture calls this before starting anything.
platform::Path device_folder();

class Label;
class Port;

/// An entry in the list of USB devices. Make it after the device's interfaces, so that they are there when it is seen.
class UsbPlug {
public:
    UsbPlug(const std::string& name, uint16_t vendor_id, uint16_t product_id);
    ~UsbPlug();

private:
    std::unique_ptr<Label> m_label;
};

struct ScsiUnit {
    std::string vendor;
    std::string product;
    bool cd_rom = false;
    bool removable = true;

    /// A command that brings data, or none. False fails it.
    std::function<bool(ByteView cdb, ByteView data)> on_data_out;
    /// A command that fetches data; what exceeds `capacity` is cut off. Nothing fails it. INQUIRY is answered for you.
    std::function<std::optional<Bytes>(ByteView cdb, size_t capacity)> on_data_in;
    /// Whether a process may open the unit. Without it, all may.
    std::function<bool(const platform::Peer&)> admits;
};

/// A device beside the USB bus, such as a camera or a microphone: a label "NAME.KIND" with these `name=value` lines.
/// The suite reads whatever else the device offers from files beside it.
class DevicePlug {
public:
    DevicePlug(const std::string& name, const std::string& kind, const std::string& fields);
    ~DevicePlug();

private:
    std::unique_ptr<Label> m_label;
};

class ScsiPort {
public:
    ScsiPort(const std::string& name, const ScsiUnit& unit);
    ~ScsiPort();

private:
    std::unique_ptr<Port> m_port;
};

/// One top-level collection. The sizes do not count the report id; 0 means that there is no such report.
struct HidReports {
    uint16_t usage_page = 0;
    uint16_t usage = 0;
    uint8_t input_id = 0;  ///< the three ids are 0 on a device that does not number its reports
    uint8_t input_size = 0;
    uint8_t output_id = 0;
    uint8_t output_size = 0;
    uint8_t feature_id = 0;
    uint8_t feature_size = 0;
};

struct HidFunction {
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    std::vector<HidReports> collections;

    /// These reports start with their id, even when it is 0. A handler may call `send_input`.
    std::function<void(ByteView report)> on_output;
    std::function<void(ByteView report)> on_feature;
};

class HidPort {
public:
    HidPort(const std::string& name, const HidFunction& function);
    ~HidPort();

    /// Hands a report to everyone who has the device open. It starts with its id only where reports are numbered.
    void send_input(ByteView report);

    /// How many have it open.
    size_t readers() const;

private:
    std::unique_ptr<Port> m_port;
};

}  // namespace sim
