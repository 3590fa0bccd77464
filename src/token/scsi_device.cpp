// A token that presents itself as a CD-ROM unit and takes each command as a pass-through write, its reply as the
// read that follows.

#include <mutex>
#include <thread>

#include "device.h"
#include "devices/scsi.h"
#include "trace.h"

namespace token {
namespace {

using namespace std::chrono_literals;

/// The token needs this long between a command and the read of its reply.
constexpr auto kPauseBeforeReply = 200ms;
constexpr auto kPauseAfterFailure = 200ms;
constexpr int kMostFailures = 6;
constexpr auto kCommandTimeout = std::chrono::seconds(99999);
constexpr size_t kReplyRoom = 4096;
constexpr size_t kReplyRoomWithOwnHeader = 16448;
/// FF, the family tag, three zero bytes and 55.
const Bytes kDefaultHeader = {0xFF, 'T', 'O', 'K', 'E', 'N', 0x00, 0x00, 0x00, 0x55};

class ScsiDev final : public AbstractDev {
public:
    explicit ScsiDev(std::string path) : m_path(std::move(path)) {}

    bool Open() override {
        const std::scoped_lock lock(m_mutex);
        return open_unit();
    }

    void Close() override {
        const std::scoped_lock lock(m_mutex);
        m_unit.reset();
    }

    bool isPresent() override {
        const std::scoped_lock lock(m_mutex);
        if (!m_unit)
            return open_unit();
        if (m_unit->present())
            return true;
        m_unit.reset();
        return false;
    }

    std::string deviceName() const override { return m_path; }
    DeviceKind kind() const override { return DeviceKind::kScsi; }

protected:
    std::optional<Bytes> exchange(ByteView command, const Bytes* own_header) override {
        const std::scoped_lock lock(m_mutex);
        if (!m_unit)
            return std::nullopt;
        const Bytes& header = own_header ? *own_header : kDefaultHeader;
        int failures = 0;
        while (!m_unit->send(header, command, kCommandTimeout)) {
            note("Error, ->DeviceIoControl GetLastError() = 0x%x\n", errno);
            if (failures++ >= kMostFailures)
                return std::nullopt;
            std::this_thread::sleep_for(kPauseAfterFailure);
        }
        std::this_thread::sleep_for(kPauseBeforeReply);
        for (;;) {
            auto reply = m_unit->receive(header, own_header ? kReplyRoomWithOwnHeader : kReplyRoom, kCommandTimeout);
            if (reply)
                return reply;
            note("Error, <-DeviceIoControl GetLastError() = 0x%x\n", errno);
            if (failures++ >= kMostFailures)
                return std::nullopt;
            std::this_thread::sleep_for(kPauseAfterFailure);
        }
    }

private:
    bool open_unit() {
        if (!m_unit)
            m_unit = std::move(platform::ScsiDevice::open(m_path).device);
        return m_unit != nullptr;
    }

    const std::string m_path;
    std::mutex m_mutex;
    std::unique_ptr<platform::ScsiDevice> m_unit;
};

}  // namespace

ScsiEnum::ScsiEnum(const std::string& family, bool cd_rom) {
    const auto wanted = cd_rom ? platform::ScsiInfo::Kind::kCdRom : platform::ScsiInfo::Kind::kDisk;
    for (const platform::ScsiInfo& unit : platform::scsi_devices())
        if (unit.kind == wanted && unit.hardware_id().find(family) != std::string::npos)
            m_names.push_back(unit.path);
}

std::shared_ptr<AbstractDev> ScsiEnum::make(const std::string& path) const {
    return std::make_shared<ScsiDev>(path);
}

}  // namespace token
