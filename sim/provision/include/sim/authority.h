#pragma once

#include <map>
#include <string>

#include "crypto/certificate.h"
#include "platform/file.h"

/// A certificate authority for trying and testing. Whatever fails throws std::runtime_error.
namespace sim {

constexpr int64_t kDay = 24 * 60 * 60;
constexpr int64_t kTenYears = 3650 * kDay;
constexpr unsigned kRsaBits = 2048;

struct Credentials {
    crypto::Certificate certificate;
    crypto::Key key;
};

enum class Purpose { kAuthority, kSigning, kEnvelopes, kTimeStamps };

struct CertificateOrder {
    Purpose purpose = Purpose::kSigning;
    std::string name;
    EVP_PKEY* key = nullptr;
    int64_t valid_from = 0;  ///< seconds since 1970
    int64_t valid_until = 0;
    /// UTF-8 texts by dotted object identifier.
    std::map<std::string, std::string> extensions;
};

/// A folder with the certificate and the key of the CA ("ca.pem", "ca.key"), of the verification server ("server")
/// and of its time-stamp service ("tsa").
class Authority {
public:
    /// Refuses a folder that already holds one.
    static void create(const platform::Path& folder);
    explicit Authority(const platform::Path& folder);

    const platform::Path& folder() const { return m_folder; }
    const Credentials& ca() const { return m_ca; }
    Credentials server() const;
    Credentials time_stamper() const;

    crypto::Certificate issue(const CertificateOrder& order) const;

private:
    platform::Path m_folder;
    Credentials m_ca;
};

/// Throws unless the condition holds.
void require(bool condition, const std::string& complaint);

/// Writes a 0600 file, with its folders.
void save(const platform::Path& path, ByteView bytes);

}  // namespace sim
