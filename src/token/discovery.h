#pragma once

#include "device.h"

/// The tokens that are plugged in, as the monitor thread last found them. It scans every half second from the first
/// call into the library to its unloading.
namespace token::devices {

constexpr const char* kReaderFamily = "ZN USB TOKEN TORVEX";
constexpr const char* kScsiFamily = "ven_zn_vemo&prod_torvexauto";

/// Starts the monitor once and waits for its first pass, so that a token already plugged in is known.
void start();

/// The null device when there is none of that name, or at that place in name order.
std::shared_ptr<AbstractDev> find(const std::string& name);
std::shared_ptr<AbstractDev> at(size_t index);

/// Returns once a pass that began after the call has ended, or after a few seconds.
void wait_for_visit();

}  // namespace token::devices
