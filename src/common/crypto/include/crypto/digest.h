#pragma once

#include <memory>

#include "platform/bytes.h"

struct evp_md_ctx_st;

namespace crypto {

enum class Hash { kMd5, kSha1, kSha256, kSm3 };

/// A running digest. A copy goes on from the same state, so a shared beginning is hashed once.
/// Throws std::runtime_error when OpenSSL was built without the algorithm.
class Digest {
public:
    explicit Digest(Hash hash);
    Digest(const Digest& other);
    Digest(Digest&&) noexcept = default;
    Digest& operator=(Digest other) noexcept;

    Digest& update(ByteView bytes);
    /// The digest of everything so far; more may follow.
    Bytes value() const;

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> m_context;
};

Bytes digest(Hash hash, ByteView bytes);

/// The name by which OpenSSL knows the algorithm.
const char* name_of(Hash hash);

}  // namespace crypto
