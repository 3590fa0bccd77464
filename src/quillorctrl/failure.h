#pragma once

#include <string>

#include "QLInterface.h"

namespace ql {

/// Ends an operation of the engine. QLInterface logs the reason and returns the code.
struct Failure {
    uint32_t code;
    std::string reason;
};

inline void require(bool condition, Code code, std::string_view reason) {
    if (!condition)
        throw Failure{code, std::string(reason)};
}

}  // namespace ql
