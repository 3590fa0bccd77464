#pragma once

#include <cstdlib>
#include <map>
#include <memory>

#include "PdfSealKit2.h"
#include "crypto/digest.h"
#include "model/input_stream.h"

namespace pdfseal {

/// The two parts of a file that a signature covers. The gap between them holds the signature value.
struct SignedRanges {
    Span before;
    Span after;
};

/// SHA-1, or SM3. Given a certificate, SM3 starts with the signer's identity digest, in which these formats put the
/// certificate's bytes, less the first, where SM2 has the public key.
crypto::Digest start_digest(DIG_ALG algorithm, std::string_view certificate);

/// Digests ranges of one file. All signatures cover its beginning, so the states on the way are kept: in whatever
/// order they are asked for, that beginning is hashed once.
class RangeDigester {
public:
    explicit RangeDigester(const CInputStream& input) : m_input(input) {}

    /// Nothing when a part lies outside the file, or the file has been hashed too often already.
    std::optional<Bytes> hashRangeStream(const SignedRanges& ranges, DIG_ALG algorithm = DIG_ALG_SHA1,
                                         std::string_view certificate = {});

private:
    /// By the offset up to which they have hashed.
    using States = std::map<int64_t, crypto::Digest>;

    crypto::Digest hash_beginning(States& states, int64_t end);
    void feed(crypto::Digest& digest, Span span);

    const CInputStream& m_input;
    std::map<std::pair<DIG_ALG, std::string>, States> m_states;
    struct Release {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    /// On a page of its own: the kernel copies into a buffer that is not aligned several times more slowly.
    std::unique_ptr<char, Release> m_buffer;
    int64_t m_bytes_hashed = 0;
};

}  // namespace pdfseal
