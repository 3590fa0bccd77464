#pragma once

#include <cstdint>
#include <new>

#include "skf_types.h"

/// The device core that the pad library and the OTG key library share. Inside them a step that fails throws `Failure`,
/// and each export turns that into its result, so the first error ends a call.
namespace keycore {

/// These libraries use the standard's code for "not supported" to say that the device could not be reached, or that
/// its reply is not what the command calls for.
constexpr uint32_t kTransportFailure = 0x0A000003;
constexpr uint32_t kBadArgument = 0xFFFFFFFF;
/// A refusal is this plus the device's status.
constexpr uint32_t kDeviceStatusBase = 0x0A000000;

struct Failure {
    uint32_t code;
};

inline void require(bool condition, uint32_t code = kBadArgument) {
    if (!condition)
        throw Failure{code};
}

template <typename Work>
uint32_t result_of(Work work) noexcept {
    try {
        work();
        return SAR_OK;
    } catch (const Failure& failure) {
        return failure.code;
    } catch (const std::bad_alloc&) {
        return SAR_MEMORYERR;
    } catch (...) {
        return SAR_UNKNOWNERR;
    }
}

}  // namespace keycore
