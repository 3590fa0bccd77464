// The token library's readers of token replies, before a token that answers from a script. The first byte picks what
// the library does; the rest are the replies, each a 16-bit little-endian length and that many bytes, status included.

#include "apdu.h"
#include "blobs.h"
#include "frame.h"
#include "objects.h"
#include "pins.h"
#include "support/home.h"
#include "token_info.h"

namespace {

using namespace token;

class ScriptedToken final : public AbstractDev {
public:
    explicit ScriptedToken(ByteView script) : m_script(script) {}

    bool Open() override { return true; }
    bool isPresent() override { return true; }
    std::string deviceName() const override { return "scripted token"; }
    DeviceKind kind() const override { return DeviceKind::kPcsc; }

    /// The next reply; once the script is used up, nothing comes back.
    std::optional<Bytes> next() {
        if (m_script.size() < 2)
            return std::nullopt;
        const size_t size = std::min<size_t>(load_le<uint16_t>(m_script), m_script.size() - 2);
        Bytes reply = to_bytes(m_script.subspan(2, size));
        m_script = m_script.subspan(2 + size);
        return reply;
    }

protected:
    std::optional<Bytes> exchange(ByteView, const Bytes*) override { return next(); }

private:
    ByteView m_script;
};

void exercise(uint8_t which, const std::shared_ptr<ScriptedToken>& token) {
    switch (which % 6) {
        case 0: {
            GMDev gm(token);
            gm.selectRoot();
            gm.listApplications();
            break;
        }
        case 1: {
            GMDev gm(token);
            GMApp app(gm, 0x0100, "app");
            if (app.open()) {
                try {
                    app.reselect();  // refuses a DF that now holds another application
                    app.retryPendingDeletions();
                    app.freeFileId();
                    app.syncContainers();
                } catch (const Failure&) {
                }
            }
            break;
        }
        case 2: {
            const Bytes reply = token->next().value_or(Bytes());
            for (const int type : {1, 2}) {
                try {
                    public_key_blob(type, reply);
                } catch (const Failure&) {
                }
            }
            break;
        }
        case 3:
            readFile(*token, 0x0110, 3, 700);
            writeFile(*token, 0x0110, 1, Bytes(600, 0x5A));
            enum_files(*token);
            fileNumber(*token);
            break;
        case 4: {
            const VemoTorvexTokenInfo info(*token);
            info.capabilities();
            info.identity();
            info.bufferSize();
            info.firmwareVersion();
            break;
        }
        default:
            tokenRandom(*token, 20);
            pins::proof(*token, Bytes(32, 1));
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const support::IsolatedHome home;
    if (size == 0)
        return 0;
    exercise(data[0], std::make_shared<ScriptedToken>(ByteView(data + 1, size - 1)));
    return 0;
}
