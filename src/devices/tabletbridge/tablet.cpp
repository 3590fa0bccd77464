/*
 * Finds the tablet among the HID devices, reads its reports on a thread of its own and turns them
 * into packets, each put in a ring and announced by a message. Calls that need a reply send a
 * feature command and wait on one shared event, which handle() signals; they reset it first, lest
 * an older answer count for the new command. A second thread opens a tablet when one is plugged
 * in. m_mutex guards the reader, and nobody holds it while waiting for an answer, since handle()
 * may need it to send a command.
 */
#include "tablet.h"

#include <algorithm>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/notice.h"

namespace tablet {
namespace {

using namespace platform;

constexpr uint16_t kVendor = 0x0B57;
constexpr uint16_t kProducts[] = {0x8401, 0x8420};
constexpr size_t kReportLength = 8;
constexpr uint8_t kReportId = 2;
constexpr uint8_t kFeatureId = 5;
constexpr uint8_t kFeatureEnd = 0x70;

enum ReportType : uint8_t {
    kContact = 0xA1,
    kHover = 0xA0,
    kHoverToo = 0xE0,
    kReset = 0xB0,
    kResetToo = 0xB1,
    kAnswer = 0x55,
    kInformation = 0x77,
    kInformationToo = 0x88,
};

enum Command : uint8_t { kStart = 0x11, kStop = 0x22, kClear = 0x33, kIdentify = 0x88, kKeySeen = 0xAA };

constexpr uint8_t kOkKey = 0xFF;
constexpr uint8_t kCancelKey = 0x00;
/// What an identified tablet says in bytes 2 to 5 of its information.
constexpr uint8_t kIdentity[] = {0x00, 0x04, 0x00, 0x06};

constexpr uint16_t kLowestY = 955;
constexpr uint16_t kBeyondY = 8192;
constexpr int kMappedHeight = 3072;
constexpr int kLightestTouch = 43;
constexpr int kPressureOffset = 42;

constexpr PenDeviceInfo kGeometry{kVendor, 0, 6144, 3072, 1024, 0};
constexpr const char* kNoInformation = "获取设备序列号失败!";

// The report length matters because handle() discards reports of any other size.
bool accepted(const HidInfo& candidate) {
    const bool mouse = candidate.collection.usage_page == 1 && candidate.collection.usage == 2;
    return !mouse && candidate.id.vendor == kVendor && std::ranges::count(kProducts, candidate.id.product) &&
           candidate.collection.input_length == kReportLength;
}

uint16_t le16(ByteView bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

MappedY map_y(uint16_t raw_y, int pressure) {
    if (raw_y >= kBeyondY)
        return {kMappedHeight, 0};
    if (raw_y <= kLowestY)
        return {0, 0};
    // Inside the band the result runs from 0 to 3071: raw 4573 gives 3618 * 3072 / 7237 = 1535.
    // The value 3072 comes from the branch above the band.
    return {(raw_y - kLowestY) * kMappedHeight / (kBeyondY - kLowestY), pressure};
}

void PacketRing::write(const TabletPacket& packet) {
    const std::scoped_lock lock(m_mutex);
    m_slots[m_write] = packet;
    m_write = (m_write + 1) % kSlots;
    // Equal indexes mean empty, so a full ring must not let them meet: the read index moves on and
    // the oldest packet is lost.
    if (m_write == m_read)
        m_read = (m_read + 1) % kSlots;
}

bool PacketRing::take(TabletPacket& out) {
    const std::scoped_lock lock(m_mutex);
    if (m_read == m_write)
        return false;
    out = m_slots[m_read];
    m_read = (m_read + 1) % kSlots;
    return true;
}

void PacketRing::clear() {
    const std::scoped_lock lock(m_mutex);
    m_read = m_write = 0;
}

void AnswerEvent::signal() {
    const std::scoped_lock lock(m_mutex);
    // The flag stays set until it is taken, so an answer that arrives before the wait begins is
    // not lost. Several signals before one wait count as one.
    m_signalled = true;
    m_changed.notify_one();
}

void AnswerEvent::reset() {
    const std::scoped_lock lock(m_mutex);
    m_signalled = false;
}

bool AnswerEvent::wait(std::chrono::milliseconds patience) {
    std::unique_lock lock(m_mutex);
    const bool came = m_changed.wait_for(lock, patience, [this] { return m_signalled; });
    m_signalled = false;
    return came;
}

/// What the reader thread shares with the callers. The thread keeps it alive.
struct Tablet::Reader {
    std::shared_ptr<HidDevice> device;
    Waker stop;
    // Set when the read loop ends, for instance after unplugging. m_reader stays set then, so
    // is_open() has to look here too.
    std::atomic<bool> ended = false;
};

Tablet::~Tablet() {
    // The watcher must be gone first, as it could otherwise open a tablet and start a new reader
    // after the old one was told to stop.
    m_stop_watching.raise();
    if (m_watcher.joinable())
        m_watcher.join();
    std::thread reader;
    {
        // The reader takes the lock itself to acknowledge a key.
        const std::scoped_lock lock(m_mutex);
        if (m_reader)
            m_reader->stop.raise();
        reader = std::move(m_reader_thread);
    }
    if (reader.joinable())
        reader.join();
}

bool Tablet::is_open() {
    const std::scoped_lock lock(m_mutex);
    return m_reader && !m_reader->ended;
}

bool Tablet::open_tablet() {
    const std::scoped_lock lock(m_mutex);
    if (m_reader && !m_reader->ended)
        return true;
    // Joining under the lock cannot deadlock here: `ended` is set as the thread's last act, so it
    // will not ask for the lock again.
    if (m_reader_thread.joinable())
        m_reader_thread.join();
    m_reader.reset();
    for (const HidInfo& candidate : hid_devices()) {
        if (!accepted(candidate))
            continue;
        auto opened = HidDevice::open(candidate);
        if (!opened.device)
            continue;
        m_reader = std::make_shared<Reader>();
        m_reader->device = std::move(opened.device);
        m_product = candidate.id.product;
        m_reader_thread = std::thread([this, reader = m_reader] {
            Bytes report;
            IoResult got;
            while ((got = reader->device->read(report, Deadline::never(), &reader->stop)) == IoResult::kDone)
                handle(report);
            // A deliberate stop releases a caller that waits for an answer. After any other end of
            // the loop the caller waits out its time.
            if (got == IoResult::kWoken)
                m_answer.signal();
            reader->ended = true;
        });
        // Opening itself counts as an answer, which the first answered() in init() takes.
        m_answer.signal();
        return true;
    }
    return false;
}

void Tablet::watch_plugging() {
    auto monitor = PlugMonitor::start();
    if (!monitor)
        return;
    m_watcher = std::thread([this, monitor = std::shared_ptr<PlugMonitor>(std::move(monitor))] {
        // A tablet opened here is neither identified nor started; those commands come from init().
        // The loop ends when next() gives no notice.
        while (const auto notice = monitor->next(Deadline::never(), &m_stop_watching))
            if (notice->kind == PlugNotice::Kind::kHid && notice->arrived && !is_open())
                open_tablet();
    });
}

void Tablet::command(uint8_t code) {
    std::shared_ptr<HidDevice> device;
    {
        // The lock covers just the copy of the pointer. The copy keeps the device alive during the
        // transfer even if open_tablet() replaces the reader meanwhile.
        const std::scoped_lock lock(m_mutex);
        if (m_reader)
            device = m_reader->device;
    }
    // Whether the report went is not examined: only the tablet's answer counts.
    if (device)
        device->set_feature(Bytes{kFeatureId, code, kFeatureEnd});
}

bool Tablet::answered() {
    // The command is not sent again between tries; by default the wait lasts at most 3 times 5
    // seconds.
    for (int attempt = 0; attempt < m_patience.tries; ++attempt)
        if (m_answer.wait(m_patience.answer))
            return true;
    return false;
}

void Tablet::emit(const TabletPacket& packet, uint64_t wparam, int64_t lparam) {
    // The packet goes in before the message, so that whoever receives the message can already
    // fetch it.
    m_ring.write(packet);
    const Message message{m_message, wparam, lparam};
    // Read once, because init() may change the window between the test and the use.
    const WindowHandle window = m_window;
    window == WindowHandle::kNone ? broadcast_message(message) : void(post_message(window, message));
}

void Tablet::emit_pen(int x, uint16_t raw_y, int pressure) {
    const MappedY mapped = map_y(raw_y, pressure);
    TabletPacket packet{};
    packet.x = x;
    packet.y = mapped.y;
    packet.pressure = mapped.pressure;
    // x fills the upper 16 bits: x 100 and y 1535 give 6555135.
    const uint64_t wparam = (static_cast<uint64_t>(static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(mapped.y));
    emit(packet, wparam & 0xFFFFFFFF, kTabletPenFlag | mapped.pressure);
}

void Tablet::handle(ByteView report) {
    // The length check also makes the fixed offsets below valid, up to byte 7.
    if (report.size() != kReportLength || report[0] != kReportId)
        return;
    const uint16_t x = le16(report, 2);
    const uint16_t y = le16(report, 4);
    const uint16_t pressure = le16(report, 6);
    switch (report[1]) {
        case kInformation:
        case kInformationToo:
            // Copied before the signal: init() reads these bytes after its wait, and the event's
            // mutex makes them visible to it.
            std::memcpy(m_information, report.data(), kReportLength);
            m_answer.signal();
            return;
        case kAnswer: {
            const ByteView rest = report.subspan(2);
            // The tablet echoes a command, so the answer to kStart is 02 55 05 11 70 FF FF FF. A
            // key comes as 02 55 FF FF FF FF 00 and then its code.
            if (rest[0] == kFeatureId && rest[2] == kFeatureEnd && rest[3] == 0xFF && rest[4] == 0xFF &&
                rest[5] == 0xFF) {
                // The echo of any other code, such as kKeySeen, must not signal, or it would
                // release a caller waiting for its own command.
                if (rest[1] == kStart || rest[1] == kStop || rest[1] == kClear)
                    m_answer.signal();
            } else if (std::all_of(rest.begin(), rest.begin() + 4, [](uint8_t b) { return b == 0xFF; }) &&
                       rest[4] == 0) {
                TabletPacket packet{};
                if (rest[5] == kOkKey || rest[5] == kCancelKey) {
                    const bool ok = rest[5] == kOkKey;
                    packet.button = ok ? kTabletButtonOk : kTabletButtonCancel;
                    emit(packet, 0, ok ? kTabletOkKey : kTabletCancelKey);
                }
                // Sent for an unknown key code as well, though that one yields no packet.
                command(kKeySeen);
            }
            return;
        }
        case kReset:
        case kResetToo: {
            m_filter.reset();
            TabletPacket packet{};
            packet.x = x;
            packet.y = y;
            emit(packet, 0, kTabletPenFlag);
            m_pen_down = false;
            return;
        }
        case kHover:
        case kHoverToo:
            m_pen_down = false;
            emit_pen(x, y, 0);
            return;
        case kContact: {
            const bool down = pressure >= kLightestTouch;
            // Without this reset the first points of a stroke would be averaged with the end of
            // the one before. Lighter contacts still pass through the filter but are reported with
            // pressure 0.
            if (down && !m_pen_down)
                m_filter.reset();
            const StrokeFilter::Point smoothed = m_filter.smooth({x, y});
            m_pen_down = down;
            // The lightest touch, 43, becomes 1, and 100 becomes 58.
            emit_pen(smoothed.x, smoothed.y, down ? pressure - kPressureOffset : 0);
            return;
        }
        default: return;
    }
}

int32_t Tablet::init(PenDeviceInfo& info, int32_t& message, WindowHandle window) {
    // The message number is registered before the watcher starts and before it is handed to the
    // caller, and both happen once per object.
    std::call_once(m_watching, [this] {
        if (const uint32_t registered = register_message(kTabletMessageName))
            m_message = registered;
        watch_plugging();
    });
    message = static_cast<int32_t>(m_message.load());
    m_window = window;
    m_answer.reset();
    m_ring.clear();
    // A tablet that is already open, perhaps through the watcher, skips this wait, since no signal
    // from opening would be left after the reset above.
    if (!is_open() && (!open_tablet() || !answered()))
        return 0;

    m_answer.reset();
    std::this_thread::sleep_for(m_patience.pause);
    command(kIdentify);
    if (!answered()) {
        show_notice(window, kNoInformation);
        return 0;
    }
    // Failing here or later leaves the tablet open, so the next init() goes straight to
    // identifying it.
    if (!std::equal(std::begin(kIdentity), std::end(kIdentity), m_information + 2)) {
        debug_output("error\n");
        return 0;
    }

    m_answer.reset();
    std::this_thread::sleep_for(m_patience.pause);
    command(kStart);
    if (!answered())
        return 0;
    m_answer.reset();
    info = kGeometry;
    // The watcher may be opening another tablet at this moment, and it writes m_product under the
    // same lock.
    const std::scoped_lock lock(m_mutex);
    info.productId = m_product;
    return 1;
}

int32_t Tablet::take_packet(TabletPacket* out) {
    // Packets left in the ring by an unplugged tablet are not handed out while none is open.
    if (!out || !is_open())
        return 0;
    *out = {};
    return m_ring.take(*out) ? 1 : 0;
}

int32_t Tablet::clear() {
    // The ring is emptied even without a tablet. Packets that arrive while the answer is awaited
    // stay in it.
    m_ring.clear();
    if (!is_open())
        return 1;
    m_answer.reset();
    command(kClear);
    return answered() ? 1 : 0;
}

int32_t Tablet::close() {
    // Without an open tablet this succeeds and, unlike clear(), leaves the ring alone. Otherwise
    // the reader thread goes on running after kStop.
    if (!is_open())
        return 1;
    m_ring.clear();
    m_answer.reset();
    command(kStop);
    return answered() ? 1 : 0;
}

}  // namespace tablet
