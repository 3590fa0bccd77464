#include "certificate_facts.h"

#include <cstdlib>

#include "platform/text.h"

// The input is a certificate, from a key or a signed document, as the certificate dialog shows it. Everything shown
// is UTF-8, whatever string types the certificate uses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto facts = read_certificate_facts({data, size});
    if (!facts)
        return 0;
    if (!platform::is_utf8(facts->holder) || !platform::is_utf8(facts->issuer))
        std::abort();
    for (const CertificateFact& fact : facts->details) {
        if (!fact.label || !platform::is_utf8(fact.value))
            std::abort();
    }
    return 0;
}
