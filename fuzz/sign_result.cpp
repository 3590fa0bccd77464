#include <cstdlib>

#include "common/sign_result.h"
#include "platform/file.h"
#include "result_reading.h"

// A result that was read is written again, in both forms, and the full form reads back to as many signatures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(as_text({data, size}));
    SignResult result;
    if (parse_sign_result(result, text) != 0)
        return 0;
    make_simple_result(result);
    SignResult again;
    if (parse_sign_result(again, build_result_json(result, false)) != 0 ||
        again.SigResult.size() != result.SigResult.size())
        std::abort();
    return 0;
}
