#pragma once

#include "devices/usb.h"

namespace platform {

/// A disk or CD-ROM unit, as it is known without opening it.
struct ScsiInfo {
    enum class Kind { kDisk, kCdRom };

    std::string path;  ///< short ASCII, such as "/dev/sg2"
    Kind kind = Kind::kDisk;
    bool removable = false;
    std::string vendor;  ///< as INQUIRY gives them, without trailing blanks
    std::string product;

    /// "ven_<vendor>&prod_<product>" in lower case, with "_" for a blank: the text in which a device family is sought.
    std::string hardware_id() const;
};

/// In the order of their numbers: sg2 comes before sg10.
std::vector<ScsiInfo> scsi_devices();

/// An open unit that takes pass-through commands, from one thread at a time. After a failure errno tells why.
class ScsiDevice {
public:
    static Opened<ScsiDevice> open(const std::string& path);
    virtual ~ScsiDevice() = default;

    /// A command with data for the device, or with none. False unless it ends with good status.
    virtual bool send(ByteView cdb, ByteView data, std::chrono::seconds timeout) = 0;

    /// A command with data from the device: the bytes that arrived, never more than `capacity`.
    virtual std::optional<Bytes> receive(ByteView cdb, size_t capacity, std::chrono::seconds timeout) = 0;

    /// False once it has been unplugged. Sends it nothing.
    virtual bool present() = 0;
};

}  // namespace platform
