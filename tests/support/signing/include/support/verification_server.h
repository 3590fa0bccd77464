#pragma once

#include "support/keys.h"
#include "support/programs.h"

namespace support {

/// The local verification server, with the test's authority. The user's "QuillorClient.ini" names it, and goes on
/// naming its port after it has ended, which makes a server that is down.
class VerificationServer {
public:
    /// The options are the server's own, such as {"--script", "3202:301000402,0"} or {"--clock-offset", "60"}. It
    /// issues from `authority`, or else from the test's.
    explicit VerificationServer(const std::vector<std::string>& options = {}, const platform::Path& authority = {});

    const std::string& port() const { return m_port; }
    static platform::Path client_ini();
    /// Makes clients give up this soon.
    static void set_client_timeout(int seconds);

    /// The commands of the requests so far.
    std::vector<int> requests() const;

    struct Submission {
        std::string order;  ///< the opened JSON, in UTF-8 and without the document
        Bytes pdf;
    };
    static std::vector<Submission> submissions();

private:
    Child m_process;
    std::string m_port;
};

}  // namespace support
