#pragma once

#include <memory>

#include "keycore/link.h"
#include "platform/descriptor.h"

/// Finding and opening a device. Each gives null when there is none. A device is closed by dropping its link.
namespace keycore {

/// The pad: the first key device among the disks, else among the CD-ROMs. A disk that this process may not open is
/// opened through the pad's relay, which has until the deadline.
std::unique_ptr<Link> OpenUDisk(platform::Deadline deadline);

/// The OTG key with this index, counting key drives from the highest number down. When a key drive on the way may not
/// be opened, the key's relay is asked instead.
std::unique_ptr<Link> OpenUDisk(uint32_t index);

}  // namespace keycore
