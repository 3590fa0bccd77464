// A seal names its signer through a certificate; only a trusted authority can say that the name is true.

#include <charconv>

#include "crypto/trust.h"
#include "eseal/debug_log.h"
#include "eseal/sign_util.h"

namespace eseal {

bool CSignUtil::vouched_for(ByteView certificate, int64_t moment, std::string_view whose) {
    // The certificate's own validity is judged elsewhere, or not at all.
    const crypto::TrustVerdict trust =
        crypto::Authorities::configured().vouch_for(certificate, {}, crypto::within_validity(certificate, moment));
    if (!trust.trusted())
        SEAL_LOG(std::string(whose) + ": " + trust.text());
    return trust.trusted();
}

std::optional<int64_t> CSignUtil::stated_sign_time(std::string_view field) {
    int64_t seconds = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), seconds);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return seconds;
}

}  // namespace eseal
