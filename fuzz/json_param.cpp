#include "common/json_param.h"

#include <cstdlib>

#include "platform/file.h"

// What was accepted must be accepted again in the form in which it is written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = as_text({data, size});
    masked_parameters(text);
    JsonParam param;
    const uint32_t code = param.parse(text);
    const platform::ScopedPath sent_document(param.InPDF.isName == 0 ? param.InPDF.PDF : "");
    param.InPDF = {};
    if (code == 0 && JsonParam().parse(json_param_to_string(param)) != 0)
        std::abort();
    return 0;
}
