#include "MHQMediaHost.h"
#include "common/log.h"
#include "environment_check.h"

int32_t media_host_camera_check() {
    MHQMediahostWindow host;
    if (const int rv = host.openCamera(); rv != 0) {
        QZ_LOG(kError) << "Error### MHQMediahostWindow openCamera error. ret = " << rv;
        return rv;
    }
    if (const int rv = host.closeCamera(); rv != 0) {
        QZ_LOG(kError) << "Error### MHQMediahostWindow closeCamera error. ret = " << rv;
        return rv;
    }
    return envcheck_code::kReady;
}
