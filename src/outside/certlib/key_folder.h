#pragma once

#include <string>
#include <vector>

#include "crypto/certificate.h"
#include "platform/file.h"
#include "result.h"

namespace zrq {

/// A folder that stands for one USB key; docs/key-folders.md lists its files. Texts are UTF-8.
class KeyFolder {
public:
    static constexpr int kMaxTries = 10;

    /// The keys that are there now, in the order of their folders' names.
    static std::vector<KeyFolder> plugged_in();
    static std::optional<KeyFolder> with_container(std::string_view container);
    static std::optional<KeyFolder> with_serial(std::string_view serial);

    const std::string& serial() const { return m_serial; }
    const std::string& vid_pid() const { return m_vid_pid; }
    std::string container() const { return m_container_id + '/' + m_serial; }
    const X509* certificate() const { return m_certificate.get(); }
    /// The certificate's common name, with nothing in it that would break up a user list.
    std::string user_name() const;

    Result<Bytes> read_file(std::string_view name) const;

    int tries_left() const;
    /// The try is counted before the PIN is tested, so ending the process gains no free guess.
    Result<crypto::Key> unlock(ByteView pin) const;

private:
    static std::optional<KeyFolder> open(const platform::Path& folder);
    bool set_tries_left(int count) const;

    platform::Path m_folder;
    std::string m_serial;
    std::string m_container_id;
    std::string m_vid_pid;
    crypto::Certificate m_certificate;
};

}  // namespace zrq
