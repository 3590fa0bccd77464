/*
 * Parses arbitrary text as an EsealValidity reply and ignores the result.
 */
#include "platform/bytes.h"
#include "soap_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KptrWebServiceService::parse_reply(as_text({data, size}), "EsealValidity");
    return 0;
}
