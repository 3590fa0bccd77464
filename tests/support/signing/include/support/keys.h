#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

/// An authority and USB keys in the test's home. A failure throws.
namespace support {

constexpr char kKeyPin[] = "12345678";

/// The folder of the test's authority, with "ca.pem", "server.key" and the rest. From the first call on, the user
/// trusts it and has its "serverCert.der".
platform::Path authority();

/// Another authority in the test's home, of the same names, that nobody trusts yet.
platform::Path new_authority(const std::string& name);
/// Makes it the one authority that the user trusts for signing and checking.
void trust(const platform::Path& authority);

enum class KeyType { kRsa, kSm2 };

struct UsbKey {
    platform::Path folder;
    std::string container;

    std::string serial() const { return container.substr(container.find('/') + 1); }
    /// Where the key keeps a file such as "ESEAL".
    platform::Path file(const std::string& name) const { return folder / "files" / name; }
    void pull_out() const { std::filesystem::remove_all(folder); }
};

/// Plugs in 张三's RSA key or 李四's SM2 key. This is quick. Keys are listed in the order in which they were plugged
/// in.
UsbKey plug_in_key(KeyType type = KeyType::kRsa);

/// Makes a key and plugs it in. The options are those of `provision key`, such as {"--valid-until", "-60"}.
UsbKey plug_in_new_key(const std::string& name, const std::vector<std::string>& options = {});

/// Lets the attached signing pad ask the test's server for certificates.
void register_pad();

}  // namespace support
