// Another process that uses the OTG key library.
//
//   otg_peer DEVICE APP PIN CONTAINER   shows the PIN, signs, forks a child that ends as programs end, and signs again
//
// Each result is a line: "signed", or "error" and the code.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kaveDll.h"

namespace {

bool sign(HCONTAINER container) {
    uint8_t digest[32] = {0x5A};
    ECCSIGNATUREBLOB signature{};
    const uint32_t result = SKF_ECCSignData(container, digest, sizeof digest, &signature);
    if (result == SAR_OK)
        std::printf("signed\n");
    else
        std::printf("error %x\n", result);
    std::fflush(stdout);
    return result == SAR_OK;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: otg_peer DEVICE APP PIN CONTAINER\n");
        return 2;
    }
    DEVHANDLE device = nullptr;
    HAPPLICATION app = nullptr;
    HCONTAINER container = nullptr;
    if (SKF_ConnectDev(argv[1], &device) != SAR_OK || SKF_OpenApplication(device, argv[2], &app) != SAR_OK ||
        SKF_VerifyPIN(app, USER_TYPE, argv[3], nullptr) != SAR_OK ||
        SKF_OpenContainer(app, argv[4], &container) != SAR_OK || !sign(container))
        return 1;
    const pid_t child = fork();
    if (child == 0)
        std::exit(0);
    if (child < 0 || waitpid(child, nullptr, 0) != child)
        return 1;
    return sign(container) ? 0 : 1;
}
