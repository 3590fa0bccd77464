/*
 * Chooses between opening a drive directly and asking the relay, which is tried only once a drive
 * has refused access.
 */
#include "keycore/discovery.h"

#include "keycore/scsi_link.h"
#include "relay_link.h"

namespace keycore {

std::unique_ptr<Link> OpenUDisk(platform::Deadline deadline) {
    auto disk = open_first_key_unit(UnitKind::kDisk);
    if (disk.device)
        return std::move(disk.device);
    if (disk.access_denied)
        return PIPE_OpenUDisk(kPadPipeName, 0, deadline);
    return open_first_key_unit(UnitKind::kCdRom).device;
}

std::unique_ptr<Link> OpenUDisk(uint32_t index) {
    const std::vector<std::string> drives = key_drives();
    uint32_t count = 0;
    for (auto path = drives.rbegin(); path != drives.rend(); ++path) {
        auto drive = ScsiLink::open(*path);
        if (drive.access_denied)
            return PIPE_OpenUDisk(kOtgPipeName, index, kServicePatience);
        // Only drives that answer are counted. If the highest of three is silent, index 1 gives
        // the lowest.
        if (drive.device && drive.device->answers_as_key_device() && count++ == index)
            return std::move(drive.device);
    }
    return nullptr;
}

}  // namespace keycore
