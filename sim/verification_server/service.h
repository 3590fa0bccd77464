#pragma once

#include <vector>

#include "sim/authority.h"

namespace sim {

enum Status : uint32_t {
    kDone = 0,
    kServerFailed = 10001,
    kUnknownCommand = 10010,
    kMalformedRequest = 10011,
    kEnvelopeUnreadable = 301000404,
    kOtherServerCertificate = 301000411,
    kWrongProbe = 301000414,
    kProofNotValid = 301000421,
    kUnknownPad = 301000422,
};

/// Ends a request with this status.
struct Refusal {
    Status status;
};

inline void refuse_unless(bool condition, Status status) {
    if (!condition)
        throw Refusal{status};
}

/// What the verification server does for each command, as docs/verification-server.md describes it.
/// Several threads may use it at once.
class Service {
public:
    /// The server's clock is `clock_offset` seconds ahead of the machine's.
    Service(const platform::Path& authority, int64_t clock_offset);

    /// The arguments start with the application name. Gives the reply's one argument, or nothing; throws a Refusal.
    Bytes answer(uint32_t command, const std::vector<Bytes>& arguments) const;

private:
    int64_t now() const;

    void check_probe(ByteView request) const;
    void store_submission(ByteView message) const;
    Bytes issue_event_certificate(ByteView request, ByteView evidence) const;
    Bytes stamp_time(ByteView query) const;

    Authority m_authority;
    Credentials m_server;
    Credentials m_time_stamper;
    int64_t m_clock_offset;
};

}  // namespace sim
