#include "signing/last_verification.h"

#include "crypto/digest.h"
#include "crypto/trust.h"

namespace {

/// The bytes themselves tell: times and sizes may stay the same across a quick rewrite.
Bytes digest_of(ByteView bytes) {
    return crypto::digest(crypto::Hash::kSha256, bytes);
}

Bytes digest_of_file(const platform::Path& path) {
    const std::optional<Bytes> bytes = platform::read_file(path);
    return bytes ? digest_of(*bytes) : Bytes();
}

struct Kept {
    Bytes content;
    Bytes authorities;
    LastVerification::Verdicts verdicts;
};

std::optional<Kept>& kept() {
    static std::optional<Kept> last;
    return last;
}

}  // namespace

std::optional<LastVerification::Verdicts> LastVerification::of(const platform::Path& file) {
    const std::optional<Kept>& last = kept();
    if (!last || last->authorities != digest_of_file(crypto::trust_anchors_file()) ||
        last->content != digest_of_file(file))
        return std::nullopt;
    return last->verdicts;
}

LastVerification::LastVerification() : m_authorities(digest_of_file(crypto::trust_anchors_file())) {}

void LastVerification::keep(ByteView content, Verdicts verdicts) const {
    // Authorities that changed while the verification ran may have judged some of its signatures and not others.
    if (content.empty() || digest_of_file(crypto::trust_anchors_file()) != m_authorities)
        kept().reset();
    else
        kept() = Kept{digest_of(content), m_authorities, std::move(verdicts)};
}
