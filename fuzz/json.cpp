#include "common/json.h"

#include <cstdlib>

#include "platform/bytes.h"

// Whatever can be read must be written in a form that can be read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto value = json::read(as_text({data, size}));
    if (value && !(json::read(json::write_compact(*value)) && json::read(json::write_styled(*value))))
        std::abort();
    return 0;
}
