#pragma once

#include <set>

#include "devices/usb.h"

/// Every report here starts with its report id, which is 0 on a device that does not number its reports, and every
/// length counts that byte.
namespace platform {

/// A top-level collection of a report descriptor: one function of a device.
struct HidCollection {
    uint16_t usage_page = 0;
    uint16_t usage = 0;
    /// The longest report of each kind; 0 when there is none.
    size_t input_length = 0;
    size_t output_length = 0;
    size_t feature_length = 0;
    std::set<uint8_t> input_ids;
};

/// A descriptor that breaks off or makes no sense gives the collections that were complete before that.
std::vector<HidCollection> parse_report_descriptor(ByteView descriptor);

struct HidInfo {
    std::string path;  ///< shared by the collections of one interface
    UsbId id;
    HidCollection collection;
};

/// One entry for each top-level collection of each interface. Nothing is opened.
std::vector<HidInfo> hid_devices();

/// An open collection. One thread may read while another writes.
class HidDevice {
public:
    static Opened<HidDevice> open(const HidInfo& info);
    virtual ~HidDevice() = default;

    /// Replaces `report` with the collection's next input report. kClosed: the device is gone.
    IoResult read(Bytes& report, Deadline deadline, const Waker* waker = nullptr);

    /// Drops the input reports that are waiting.
    void flush_input();

    /// Sends an output report.
    virtual IoResult write(ByteView report, Deadline deadline) = 0;

    virtual bool set_feature(ByteView report) = 0;

private:
    /// The next report of any collection, as it travels: without a report id of 0.
    virtual IoResult read_raw(Bytes& report, Deadline deadline, const Waker* waker) = 0;

    std::set<uint8_t> m_input_ids;
};

}  // namespace platform
