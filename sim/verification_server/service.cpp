#include "service.h"

#include "platform/clock.h"

namespace sim {

Service::Service(const platform::Path& authority, int64_t clock_offset)
    : m_authority(authority),
      m_server(m_authority.server()),
      m_time_stamper(m_authority.time_stamper()),
      m_clock_offset(clock_offset) {}

int64_t Service::now() const {
    return platform::system_clock().now() + m_clock_offset;
}

Bytes Service::answer(uint32_t command, const std::vector<Bytes>& arguments) const {
    const auto argument = [&](size_t index) -> ByteView {
        refuse_unless(index < arguments.size() && !arguments[index].empty(), kMalformedRequest);
        return arguments[index];
    };
    switch (command) {
        case 100: check_probe(argument(1)); return {};
        case 101: return to_bytes(platform::compact_time_text(platform::civil_time(now(), platform::kUtcPlus8)));
        case 2101: return stamp_time(argument(1));
        case 3201: return issue_event_certificate(argument(1), argument(2));
        case 3202: store_submission(argument(1)); return {};
        default: throw Refusal{kUnknownCommand};
    }
}

}  // namespace sim
