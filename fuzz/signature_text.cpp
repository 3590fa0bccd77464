#include "eseal/signature_text.h"

#include <cstdlib>

// The picture that a seal shows must be the one in the block that its signature is checked against.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = as_text({data, size});
    const auto shown = eseal::stored_block(text);
    const auto fields = eseal::SplitSignature(text);
    const auto checked = fields ? fields->signed_block("content") : std::nullopt;
    if (shown && checked && eseal::ContentBlock::find_in(*checked).value().picture != shown->picture)
        std::abort();
    return 0;
}
