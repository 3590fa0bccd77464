#include <cstdlib>

#include "package.h"

// Whatever can be read must survive being written and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto package = svs::vnrx_package::decode({data, size});
    if (!package)
        return 0;
    const Bytes written = package->encode();
    const auto again = svs::vnrx_package::decode(ByteView(written).subspan(svs::vnrx_package::kNumberSize));
    if (!again || again->encode() != written)
        std::abort();
    return 0;
}
