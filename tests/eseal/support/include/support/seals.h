#pragma once

#include "support/keys.h"
#include "support/programs.h"

/// Seals on keys, and the service that manages them. A failure throws.
namespace support {

/// Writes a seal with the holder's name onto the key. The options are those of `provision seal`, such as
/// {"--id", "42", "--service", server.url()}.
UsbKey with_seal(UsbKey key, const std::vector<std::string>& options = {});

/// The signature text with its signature made afresh over `content` and the seal's picture, as a forger makes it:
/// with a key and a certificate of 张三 that openssl makes for him.
std::string resigned_by_forger(const std::string& signature_text, const std::string& content);

/// A seal-management server of the test's own. It knows no seal until it is told of one.
class SealServer {
public:
    SealServer();

    const std::string& url() const { return m_url; }

    /// 2 is valid.
    void set_state(int seal_id, int state, const std::string& since = {}) const;
    /// What it gives as its present time.
    void set_time(const std::string& time) const;
    /// "status", "soap-fault", "truncate", "stall", "nil" or "refuse"; empty to work again.
    void set_fault(const std::string& fault) const;

    /// The calls since this was last asked, each as "Operation name=value name=value".
    std::vector<std::string> take_calls();

    /// From now on nobody listens at the URL.
    void vanish();

private:
    platform::Path m_folder;
    Child m_process;
    std::string m_url;
    size_t m_lines_taken = 1;
};

}  // namespace support
