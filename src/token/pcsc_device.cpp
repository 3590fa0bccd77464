// The one file that sees PC/SC. Its types are those of pcsc-lite (DWORD and LONG have 64 bits here); nothing of them
// leaves this file.

#include <PCSC/winscard.h>

#include <mutex>
#include <thread>

#include "device.h"
#include "trace.h"

namespace token {
namespace {

using namespace std::chrono_literals;

constexpr int kPresenceAttempts = 3;
constexpr auto kPresencePause = 200ms;
constexpr DWORD kProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;

class Context {
public:
    Context() {
        if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &m_context) != SCARD_S_SUCCESS)
            m_context = 0;
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() {
        if (m_context)
            SCardReleaseContext(m_context);
    }
    SCARDCONTEXT get() const { return m_context; }

private:
    SCARDCONTEXT m_context = 0;
};

std::vector<std::string> reader_names(SCARDCONTEXT context) {
    DWORD size = 0;
    if (SCardListReaders(context, nullptr, nullptr, &size) != SCARD_S_SUCCESS || size == 0)
        return {};
    std::string list(size, '\0');
    if (SCardListReaders(context, nullptr, list.data(), &size) != SCARD_S_SUCCESS)
        return {};
    std::vector<std::string> names;
    for (size_t start = 0; start < list.size();) {
        const size_t end = list.find('\0', start);
        if (end == std::string::npos || end == start)
            break;
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

class PcscDev final : public AbstractDev {
public:
    explicit PcscDev(std::string reader) : m_reader(std::move(reader)) {}
    ~PcscDev() override { disconnect(); }

    bool Open() override {
        const LogFunc scope("PcscDev::Open()");
        const std::scoped_lock lock(m_mutex);
        return connect();
    }

    void Close() override {
        const LogFunc scope("PcscDev::Close()");
        disconnect();
    }

    bool isPresent() override {
        const std::scoped_lock lock(m_mutex);
        if (!m_card)
            return connect();
        for (int attempt = 0; attempt < kPresenceAttempts; ++attempt) {
            DWORD state = 0, protocol = 0, name_size = 0, atr_size = 0;
            const LONG result = SCardStatus(m_card, nullptr, &name_size, &state, &protocol, nullptr, &atr_size);
            if (result == SCARD_S_SUCCESS && (state & SCARD_PRESENT))
                return true;
            if (result == SCARD_W_REMOVED_CARD || result == SCARD_E_NO_SMARTCARD ||
                result == SCARD_E_READER_UNAVAILABLE)
                return false;
            std::this_thread::sleep_for(kPresencePause);
        }
        return false;
    }

    std::string deviceName() const override { return m_reader; }
    DeviceKind kind() const override { return DeviceKind::kPcsc; }

protected:
    std::optional<Bytes> exchange(ByteView command, const Bytes*) override {
        const std::scoped_lock lock(m_mutex);
        if (!m_card && !connect())
            return std::nullopt;
        const SCARD_IO_REQUEST* header = m_protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
        Bytes received(kPcscReplyRoom + 2);
        DWORD size = received.size();
        if (SCardTransmit(m_card, header, command.data(), command.size(), nullptr, received.data(), &size) !=
            SCARD_S_SUCCESS) {
            wipe(received.data(), received.size());
            return std::nullopt;
        }
        received.resize(size);
        return received;
    }

private:
    void disconnect() {
        const std::scoped_lock lock(m_mutex);
        if (m_card)
            SCardDisconnect(m_card, SCARD_LEAVE_CARD);
        m_card = 0;
    }

    bool connect() {
        if (m_card)
            return true;
        if (!m_context.get())
            return false;
        if (SCardConnect(m_context.get(), m_reader.c_str(), SCARD_SHARE_SHARED, kProtocols, &m_card, &m_protocol) !=
            SCARD_S_SUCCESS) {
            m_card = 0;
            return false;
        }
        return true;
    }

    const std::string m_reader;
    std::mutex m_mutex;
    Context m_context;
    SCARDHANDLE m_card = 0;
    DWORD m_protocol = 0;
};

}  // namespace

PcscEnum::PcscEnum(const std::string& filter) {
    const Context context;
    if (!context.get())
        return;
    for (const std::string& name : reader_names(context.get())) {
        if (name.size() < 2 || name.find(filter) == std::string::npos)
            continue;
        SCARDHANDLE card = 0;
        DWORD protocol = 0;
        if (SCardConnect(context.get(), name.c_str(), SCARD_SHARE_SHARED, kProtocols, &card, &protocol) !=
            SCARD_S_SUCCESS)
            continue;
        SCardDisconnect(card, SCARD_LEAVE_CARD);
        m_names.push_back(name);
    }
}

std::shared_ptr<AbstractDev> PcscEnum::make(const std::string& reader) const {
    return std::make_shared<PcscDev>(reader);
}

}  // namespace token
