#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace sim {

/// How the server treats one request.
struct Step {
    enum Kind {
        kServe,
        kRefuse,    ///< with `status`
        kStall,     ///< no reply, until the client gives up
        kClose,     ///< no reply
        kTruncate,  ///< half a reply
        kHuge,      ///< the start of a reply of 4 GB
        kGarble,    ///< a reply whose argument has its last byte changed
    };
    Kind kind = kServe;
    uint32_t status = 0;
};

/// What is to go wrong, and when: "3202:301000402,0,stall;2101:close". Requests beyond their list are served.
class Script {
public:
    /// Throws std::invalid_argument.
    explicit Script(const std::string& text);

    Step next(uint32_t command);

private:
    std::mutex m_mutex;
    std::map<uint32_t, std::deque<Step>> m_steps;
};

}  // namespace sim
