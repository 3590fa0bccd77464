/*
 * Exchanges fixed-length reports with one HID device, held in g_device for the whole process. The
 * exported functions are thin: the work is in get_report and set_report for single reports, and in
 * read_bytes and write_bytes, which build byte streams on them under one time budget. HID_Open
 * must come first, since it sets the lengths, report id and mode that every transfer checks or
 * uses. Functions return 1 on success, and the callers in here take 0 as failure.
 */
#include <algorithm>
#include <cerrno>
#include <mutex>

#include "HidLink.h"
#include "devices/hid.h"
#include "platform/named_lock.h"
#include "transport/transfer.h"

namespace {

using namespace platform;
using transport::fail;
using transport::Stopwatch;

// Processes exclude each other only if they use this very name.
constexpr const char* kExchangeLock = "MUTEX_WRITE_READ_HID";

/// Takes the exchange lock for a scope. A lock that its last owner left behind is taken all the same: it guards
/// nothing that a dead process can leave half done.
class Exchange {
public:
    Exchange() : m_guard(NamedLock(kExchangeLock)) {}
    // False when the lock could not be taken; callers then give up with ENOLCK.
    explicit operator bool() const { return static_cast<bool>(m_guard); }

private:
    NamedLock::Guard m_guard;
};

struct Device {
    // Null while nothing is open. Assigning an empty Device destroys the old one and so closes it.
    std::unique_ptr<HidDevice> device;
    size_t input_length = 0;  ///< without the report id
    size_t output_length = 0;
    uint8_t report_id = 0;
    // Transfers go through in mode 0 only; other values are stored but make each report fail with
    // EPROTO.
    int32_t mode = 0;
};

std::mutex g_mutex;  // guards opening and closing within this process
Device g_device;

// Reads one report and removes its first byte, the report id. The length must match exactly, so
// the buffer always has room for the padding below.
int32_t get_report(uint8_t* buffer, int64_t length, int64_t timeout) {
    if (!g_device.device)
        return fail(kHidNotOpen);
    if (length < 0 || static_cast<size_t>(length) != g_device.input_length || !buffer)
        return fail(kHidWrongLength);
    if (g_device.mode != 0)
        return fail(EPROTO);
    Bytes report;
    const IoResult got = g_device.device->read(report, std::chrono::milliseconds(timeout));
    if (got == IoResult::kTimedOut)
        return fail(kHidReadTimeout);
    // A device whose reports differ in length sends each at its own; the caller gets every one at the input length,
    // filled up with zeros. A longer one is not a report of this collection.
    if (got != IoResult::kDone || report.empty() || report.size() > g_device.input_length + 1)
        return fail(EIO);
    // With an input length of 64, a report of 9 bytes gives 8 data bytes and 56 zeros.
    const auto end = std::copy(report.begin() + 1, report.end(), buffer);
    std::fill(end, buffer + g_device.input_length, uint8_t{0});
    return 1;
}

int32_t set_report(const uint8_t* buffer, int64_t length, int64_t timeout) {
    if (!g_device.device)
        return fail(kHidNotOpen);
    if (length < 0 || static_cast<size_t>(length) != g_device.output_length || !buffer)
        return fail(kHidWrongLength);
    if (g_device.mode != 0)
        return fail(EPROTO);
    // The id goes in front, so the device gets one byte more than the caller passed.
    const Bytes report = concat({Bytes{g_device.report_id}, ByteView(buffer, length)});
    const IoResult put = g_device.device->write(report, std::chrono::milliseconds(timeout));
    return put == IoResult::kDone ? 1 : fail(put == IoResult::kTimedOut ? kHidWriteTimeout : EIO);
}

// Cuts the data into full reports and fills the last one with zeros: 100 bytes at an output length
// of 64 go out as 64 and 36 + 28 zeros. Length 0 sends nothing and succeeds, even with a null
// pointer.
int32_t write_bytes(const uint8_t* data, int32_t length, int64_t timeout) {
    if (!g_device.device)
        return fail(kHidNotOpen);
    // An output length of 0 has to be refused here, or the loop below would never advance.
    if ((!data && length > 0) || length < 0 || g_device.output_length == 0)
        return fail(EINVAL);
    const Stopwatch watch;
    const size_t chunk = g_device.output_length;
    for (size_t offset = 0; offset < static_cast<size_t>(length); offset += chunk) {
        if (watch.elapsed() >= timeout)
            return fail(kHidWriteTimeout);
        Bytes report(chunk, 0);
        std::copy_n(data + offset, std::min(chunk, static_cast<size_t>(length) - offset), report.begin());
        // Each report gets only the time that is left. set_report has already gone through fail
        // with its reason, so a plain 0 is enough.
        if (!set_report(report.data(), static_cast<int64_t>(chunk), timeout - watch.elapsed()))
            return 0;
    }
    return 1;
}

// Feeds bytes to the callback until it returns nonzero. The rest of that report is then dropped,
// and the zeros that fill up a short report are passed on like data.
int32_t read_bytes(SerialByteCallback callback, int64_t timeout) {
    if (!g_device.device)
        return fail(kHidNotOpen);
    if (!callback)
        return fail(EINVAL);
    const Stopwatch watch;
    Bytes report(g_device.input_length);
    for (;;) {
        if (watch.elapsed() >= timeout)
            return fail(kHidReadTimeout);
        // A failed read is tried again while time remains, so the caller sees kHidReadTimeout and
        // not the error of a single read.
        if (!get_report(report.data(), static_cast<int64_t>(report.size()), timeout - watch.elapsed()))
            continue;
        for (const uint8_t byte : report)
            if (callback(byte) != 0)
                return 1;
    }
}

}  // namespace

int32_t HID_Open(int32_t vendorId, int32_t productId, int32_t reportId, int32_t transferMode, int16_t* inputLength,
                 int16_t* outputLength) {
    const std::scoped_lock lock(g_mutex);
    // Closes the device of an earlier call before the search, so after a failure nothing is open.
    g_device = {};
    const UsbId wanted{static_cast<uint16_t>(vendorId), static_cast<uint16_t>(productId)};
    for (const HidInfo& candidate : hid_devices()) {
        if (candidate.id != wanted)
            continue;
        auto opened = HidDevice::open(candidate);
        // A matching device that cannot be opened is passed over for the next match. ENODEV
        // therefore covers both no match and no match that opens.
        if (!opened.device)
            continue;
        const HidCollection& reports = candidate.collection;
        // The lengths of the collection include the report id, so 65 becomes 64. The test for 0
        // keeps the unsigned subtraction from wrapping round.
        g_device = {std::move(opened.device), reports.input_length ? reports.input_length - 1 : 0,
                    reports.output_length ? reports.output_length - 1 : 0, static_cast<uint8_t>(reportId),
                    transferMode};
        if (inputLength)
            *inputLength = static_cast<int16_t>(g_device.input_length);
        if (outputLength)
            *outputLength = static_cast<int16_t>(g_device.output_length);
        return 1;
    }
    return fail(ENODEV);
}

// Succeeds also when nothing is open.
int32_t HID_Close() {
    const std::scoped_lock lock(g_mutex);
    g_device = {};
    return 1;
}

// Takes the exchange lock so that id and mode do not change in the middle of HID_Write_Read. It
// works without an open device, but the next HID_Open replaces both values.
int32_t HID_SetParam(int32_t reportId, int32_t transferMode) {
    const Exchange exchange;
    if (!exchange)
        return fail(ENOLCK);
    g_device.report_id = static_cast<uint8_t>(reportId & 0xFF);
    g_device.mode = transferMode;
    return 1;
}

int32_t HID_ClearReadBuffer() {
    if (!g_device.device)
        return fail(kHidNotOpen);
    g_device.device->flush_input();
    return 1;
}

int32_t HID_GetReport(uint8_t* buffer, int32_t length, int32_t timeoutMs) {
    return get_report(buffer, length, timeoutMs);
}

int32_t HID_SetReport(const uint8_t* buffer, int32_t length, int32_t timeoutMs) {
    return set_report(buffer, length, timeoutMs);
}

int32_t HID_Write(const uint8_t* data, int32_t length, int32_t timeoutMs) {
    return write_bytes(data, length, timeoutMs);
}

int32_t HID_Read(SerialByteCallback callback, int32_t timeoutMs) {
    return read_bytes(callback, timeoutMs);
}

// Sends a request and reads the answer as one exchange under the lock, with one time budget for
// both halves. The wait for the lock is not part of that budget, because the watch starts after
// it.
int32_t HID_Write_Read(SerialByteCallback callback, const uint8_t* data, int32_t length, int32_t timeoutMs) {
    if (!g_device.device)
        return fail(kHidNotOpen);
    const Exchange exchange;
    if (!exchange)
        return fail(ENOLCK);
    const Stopwatch watch;
    // Drops reports that arrived earlier, which would otherwise be taken for the answer. This has
    // to happen before the write, or the answer itself could be lost.
    g_device.device->flush_input();
    if (!write_bytes(data, length, timeoutMs))
        return watch.elapsed() >= timeoutMs ? fail(kHidReadTimeout) : 0;
    // With 1000 ms in all and 300 spent on writing, reading gets 700.
    const int64_t left = timeoutMs - watch.elapsed();
    return left > 0 ? read_bytes(callback, left) : fail(kHidReadTimeout);
}
