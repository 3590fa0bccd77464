#pragma once

#include <optional>
#include <vector>

#include "platform/bytes.h"

namespace svs {

enum class Command : uint32_t {
    kCheckConnection = 100,
    kServerTime = 101,
    kTimeStamp = 2101,
    kEventCertificate = 3201,
    kSubmitPdf = 3202,
};

/// One request or reply; docs/verification-server.md gives the layout. The arguments belong to someone else.
struct vnrx_package {
    static constexpr size_t kMaxArguments = 10;
    static constexpr size_t kNumberSize = sizeof(uint32_t);

    uint32_t version = 1;
    Command command{};
    uint32_t status = 0;
    std::vector<ByteView> arguments;

    /// With the length in front. Empty when there is more than the format can count.
    Bytes encode() const;

    /// Reads what follows the length. Nothing unless that is exactly one package.
    static std::optional<vnrx_package> decode(ByteView body);
};

}  // namespace svs
