#include "failure.h"
#include "signer.h"

namespace ql {

std::unique_ptr<Signer> make_pad_signer() {
    throw Failure{kPadNotOpened, "this build cannot drive a signing pad"};
}

void check_pad(int /*timeout_seconds*/) {
    make_pad_signer();
}

}  // namespace ql
