#pragma once

#include <chrono>
#include <memory>

#include "keycore/link.h"
#include "skf_types.h"

/// The lock of SKF_LockDev: one for all devices and all of this user's processes. It ends when it is released, when
/// its lifetime is over, and when its owner's process ends. All of this is called under the library mutex.
namespace otg {

/// A lifetime of 0 never ends.
void lock_devices(DEVHANDLE owner, std::chrono::milliseconds lifetime);
void unlock_devices();
bool holds_device_lock(DEVHANDLE device);

/// A link whose commands wait while another handle has the lock. They let go of the library mutex meanwhile, so that
/// the owner can go on and unlock. The short-lived links of a search have no `handle`; they wait only for other
/// processes, as a thread that has locked a device may well list the devices next.
std::unique_ptr<keycore::Link> obeying_device_lock(std::unique_ptr<keycore::Link> link, DEVHANDLE handle = nullptr);

}  // namespace otg
