// Simulated devices: labels and sockets in one folder, as docs/simulated-devices.md describes them.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>

#include "bus.h"
#include "platform/socket.h"
#include "platform/text.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPathPrefix = "sim:";
constexpr auto kLookInterval = 20ms;
/// For what a simulator does at once: greeting, and finishing a frame that it has begun.
constexpr auto kPromptly = 30s;
constexpr size_t kFrameHeaderSize = 5;
/// The most room taken ahead for a frame's body: its stated size is only a claim until the bytes come.
constexpr size_t kMostReserved = 1 << 20;

enum FrameType : uint8_t {
    kGood = 'K',
    kRefused = 'F',
    kDataOut = 'O',
    kDataIn = 'I',
    kOutputReport = 'W',
    kFeatureReport = 'S',
};

/// What a simulator says of one device or interface.
struct Label {
    std::string path;
    PlugNotice::Kind kind;
    std::map<std::string, std::string> fields;

    std::string text(const std::string& name) const { return fields.contains(name) ? fields.at(name) : ""; }
    uint16_t number(const std::string& name) const { return std::strtoul(text(name).c_str(), nullptr, 16); }
    UsbId id() const { return {number("vid"), number("pid")}; }
    bool operator==(const Label&) const = default;
};

/// A simulator keeps its label locked, so one that was killed counts as unplugged.
std::optional<Label> read_label(const Path& file) {
    using Kind = PlugNotice::Kind;
    const std::map<Path, Kind> kinds = {{".usb", Kind::kUsbDevice}, {".scsi", Kind::kScsi}, {".hid", Kind::kHid}};
    if (!kinds.contains(file.extension()))
        return std::nullopt;
    const Descriptor probe(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const auto content = probe && flock(probe.get(), LOCK_SH | LOCK_NB) != 0 ? read_file(file) : std::nullopt;
    if (!content)
        return std::nullopt;
    Label label{std::string(kPathPrefix) + file.filename().string(), kinds.at(file.extension())};
    for (const std::string& line : split(as_text(*content), "\n"))
        if (const size_t equals = line.find('='); equals != std::string::npos)
            label.fields[line.substr(0, equals)] = line.substr(equals + 1);
    return label;
}

std::vector<Label> labels_in(const Path& folder) {
    std::vector<Label> labels;
    std::error_code error;
    for (std::filesystem::directory_iterator file(folder, error), end; !error && file != end; file.increment(error))
        if (auto label = read_label(file->path()))
            labels.push_back(std::move(*label));
    std::sort(labels.begin(), labels.end(),
              [](const Label& a, const Label& b) { return std::tie(a.kind, a.path) < std::tie(b.kind, b.path); });
    return labels;
}

/// The frame is wiped once written: a command may carry a PIN's proof or a key.
IoResult write_frame(const Descriptor& socket, FrameType type, ByteView body, Deadline deadline) {
    Bytes frame;
    frame.reserve(kFrameHeaderSize + body.size());
    frame.push_back(type);
    append_le<uint32_t>(frame, static_cast<uint32_t>(body.size()));
    append(frame, body);
    const IoResult result = write_all(socket.get(), frame, deadline);
    wipe(frame.data(), frame.size());
    return result;
}

/// Takes a whole frame or none of it.
IoResult read_frame(const Descriptor& socket, uint8_t& type, Bytes& body, Deadline deadline, const Waker* waker) {
    if (const IoResult waited = wait_readable(socket.get(), deadline, waker); waited != IoResult::kDone)
        return waited;
    Bytes header;
    if (read_exactly(socket.get(), header, kFrameHeaderSize, kPromptly) != IoResult::kDone)
        return IoResult::kClosed;
    type = header[0];
    const uint32_t size = load_le<uint32_t>(ByteView(header).subspan(1));
    // Room for a reply that may hold a secret, so that it is never copied on the way in.
    body.reserve(body.size() + std::min<size_t>(size, kMostReserved));
    return read_exactly(socket.get(), body, size, kPromptly) == IoResult::kDone ? IoResult::kDone : IoResult::kClosed;
}

class SimulatedScsi final : public ScsiDevice {
public:
    explicit SimulatedScsi(Descriptor socket) : m_socket(std::move(socket)) {}

    bool send(ByteView cdb, ByteView data, std::chrono::seconds timeout) override {
        return command(kDataOut, cdb, data, timeout).has_value();
    }

    std::optional<Bytes> receive(ByteView cdb, size_t capacity, std::chrono::seconds timeout) override {
        Bytes wanted;
        append_le<uint32_t>(wanted, static_cast<uint32_t>(capacity));
        auto data = command(kDataIn, cdb, wanted, timeout);
        if (data && data->size() > capacity) {
            wipe(data->data() + capacity, data->size() - capacity);  // the caller wipes what it gets
            data->resize(capacity);
        }
        return data;
    }

    // A simulator speaks only when asked, so anything to read here is the end of the connection.
    bool present() override { return wait_readable(m_socket.get(), 0s) == IoResult::kTimedOut; }

private:
    std::optional<Bytes> command(FrameType direction, ByteView cdb, ByteView rest, Deadline deadline) {
        Bytes request;
        request.reserve(1 + cdb.size() + rest.size());
        request.push_back(static_cast<uint8_t>(cdb.size()));
        append(request, cdb);
        append(request, rest);
        uint8_t outcome = kRefused;
        Bytes data;
        const bool sent = write_frame(m_socket, direction, request, deadline) == IoResult::kDone;
        wipe(request.data(), request.size());
        if (!sent || read_frame(m_socket, outcome, data, deadline, nullptr) != IoResult::kDone) {
            shutdown(m_socket.get(), SHUT_RDWR);  // a late answer must not pass for the next one
            wipe(data.data(), data.size());
            errno = ENODEV;
            return std::nullopt;
        }
        if (outcome == kGood)
            return data;
        wipe(data.data(), data.size());
        errno = EIO;
        return std::nullopt;
    }

    Descriptor m_socket;
};

class SimulatedHid final : public HidDevice {
public:
    explicit SimulatedHid(Descriptor socket) : m_socket(std::move(socket)) {}

    IoResult write(ByteView report, Deadline deadline) override {
        return write_frame(m_socket, kOutputReport, report, deadline);
    }

    bool set_feature(ByteView report) override {
        return write_frame(m_socket, kFeatureReport, report, kPromptly) == IoResult::kDone;
    }

private:
    IoResult read_raw(Bytes& report, Deadline deadline, const Waker* waker) override {
        uint8_t type = 0;
        return read_frame(m_socket, type, report, deadline, waker);
    }

    Descriptor m_socket;
};

class FolderMonitor final : public PlugMonitor {
public:
    explicit FolderMonitor(Path folder) : m_folder(std::move(folder)), m_known(labels_in(m_folder)) {}

    std::optional<PlugNotice> next(Deadline deadline, const Waker* waker) override {
        for (look(); m_notices.empty(); look())
            if (deadline.passed() || wait_readable(m_never.fd(), kLookInterval, waker) == IoResult::kWoken)
                return std::nullopt;
        PlugNotice notice = std::move(m_notices.front());
        m_notices.pop_front();
        return notice;
    }

private:
    void look() {
        const std::vector<Label> before = std::exchange(m_known, labels_in(m_folder));
        announce_missing(before, m_known, false);
        announce_missing(m_known, before, true);
    }

    void announce_missing(const std::vector<Label>& labels, const std::vector<Label>& from, bool arrived) {
        for (const Label& label : labels)
            if (std::find(from.begin(), from.end(), label) == from.end())
                m_notices.push_back(label.kind == PlugNotice::Kind::kUsbDevice
                                        ? PlugNotice{label.kind, arrived, label.id()}
                                        : PlugNotice{label.kind, arrived, {}, label.path});
    }

    Path m_folder;
    std::vector<Label> m_known;
    std::deque<PlugNotice> m_notices;
    Waker m_never;
};

class SimulatedBus final : public Bus {
public:
    explicit SimulatedBus(Path folder) : m_folder(std::move(folder)) {}

    std::optional<std::vector<UsbId>> usb_devices() override {
        std::vector<UsbId> ids;
        for (const Label& label : labels(PlugNotice::Kind::kUsbDevice))
            ids.push_back(label.id());
        return ids;
    }

    std::vector<ScsiInfo> scsi_devices() override {
        std::vector<ScsiInfo> units;
        for (const Label& label : labels(PlugNotice::Kind::kScsi))
            units.push_back({label.path, label.number("cdrom") ? ScsiInfo::Kind::kCdRom : ScsiInfo::Kind::kDisk,
                             label.number("removable") != 0, label.text("vendor"), label.text("product")});
        return units;
    }

    std::vector<HidInterface> hid_interfaces() override {
        std::vector<HidInterface> interfaces;
        for (const Label& label : labels(PlugNotice::Kind::kHid))
            interfaces.push_back({label.path, label.id(), from_hex(label.text("descriptor")).value_or(Bytes())});
        return interfaces;
    }

    Opened<ScsiDevice> open_scsi(const std::string& path) override { return connect<ScsiDevice, SimulatedScsi>(path); }
    Opened<HidDevice> open_hid(const std::string& path) override { return connect<HidDevice, SimulatedHid>(path); }
    std::unique_ptr<PlugMonitor> monitor() override { return std::make_unique<FolderMonitor>(m_folder); }

private:
    std::vector<Label> labels(PlugNotice::Kind kind) const {
        std::vector<Label> found = labels_in(m_folder);
        std::erase_if(found, [kind](const Label& label) { return label.kind != kind; });
        return found;
    }

    template <typename Device, typename Connection>
    Opened<Device> connect(const std::string& path) const {
        const std::string name = path.starts_with(kPathPrefix) ? path.substr(kPathPrefix.size()) : "";
        Descriptor socket = is_one_path_component(name) ? connect_unix(m_folder / (name + ".socket")) : Descriptor();
        uint8_t greeting = 0;
        Bytes body;
        if (read_frame(socket, greeting, body, kPromptly, nullptr) != IoResult::kDone)
            return {};
        if (greeting != kGood)
            return {.access_denied = true};
        return {std::make_unique<Connection>(std::move(socket))};
    }

    Path m_folder;
};

}  // namespace

std::unique_ptr<Bus> simulated_bus(const Path& folder) {
    return std::make_unique<SimulatedBus>(folder);
}

}  // namespace platform
