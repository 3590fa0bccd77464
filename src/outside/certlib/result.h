#pragma once

#include <utility>

#include "ZRQAppCOM.h"

namespace zrq {

/// A value, or the code that says why there is none.
template <typename T>
struct Result {
    Result(T made) : value(std::move(made)) {}
    Result(Code failure) : code(failure) {}

    explicit operator bool() const { return code == kOk; }

    T value{};
    Code code = kOk;
};

}  // namespace zrq
