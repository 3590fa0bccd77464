#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace web {

/// What the host proves itself with: a certificate for 127.0.0.1 and localhost that only this user's browsers trust,
/// and its private key. Another user's process can take the port, but cannot complete a handshake with the page.
struct HostIdentity {
    std::string certificate_pem;
    std::string key_pem;
    platform::Path certificate_file;
};

/// The identity kept in `folder` (made 0700, the key 0600), made anew when it is missing, unreadable or near its
/// end. Empty PEM texts when none can be made or kept.
HostIdentity host_identity(const platform::Path& folder);

/// Has the user's browsers trust the certificate for the host: Chromium's store in ~/.pki/nssdb (made when there is
/// none) and the stores of the Firefox profiles that there are, through certutil. A certificate that an earlier start
/// put there under the same name is replaced. Returns the stores that now trust it.
std::vector<platform::Path> trust_in_browsers(const HostIdentity& identity, const platform::Path& home);

}  // namespace web
