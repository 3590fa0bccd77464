/*
 * Hashes the two parts of a file that a signature covers, block by block through one reused
 * buffer. A first part that starts at offset 0 resumes from the nearest saved state and leaves new
 * ones for later calls; any other part is read in full. The saved states, the buffer and the
 * running byte count belong to the object, so calls on one object must not overlap.
 */
#include "model/range_digest.h"

#include "crypto/sm2.h"
#include "log.h"
#include "model/bounds.h"

namespace pdfseal {
namespace {

constexpr int64_t kBlockSize = 64 * 1024;
constexpr size_t kPageSize = 4096;

/// SM3 that has taken in the signer's identity digest, made with these bytes where SM2 has the public key.
crypto::Digest initWithPublicKey(std::string_view key) {
    crypto::Digest digest(crypto::Hash::kSm3);
    digest.update(crypto::sm2::identity_digest(key));
    return digest;
}

}  // namespace

crypto::Digest start_digest(DIG_ALG algorithm, std::string_view certificate) {
    // The check for empty also guards substr(1), which throws on an empty view.
    if (algorithm == DIG_ALG_SM3 && !certificate.empty())
        return initWithPublicKey(certificate.substr(1));
    return crypto::Digest(algorithm == DIG_ALG_SM3 ? crypto::Hash::kSm3 : crypto::Hash::kSha1);
}

std::optional<Bytes> RangeDigester::hashRangeStream(const SignedRanges& ranges, DIG_ALG algorithm,
                                                    std::string_view certificate) {
    const PDFSigTraceScope trace(algorithm == DIG_ALG_SM3 ? "PDFSM3::hashRangeStream" : "PDFSHA1::hashRangeStream");
    const auto& [before, after] = ranges;
    if (before.begin < 0 || after.begin < 0) {
        refused("The offset is invalid!", "byteRange[0]", before.begin);
        refused("The offset is invalid!", "byteRange[2]", after.begin);
        return std::nullopt;
    }
    if (before.size() < 0 || after.size() < 0) {
        refused("The length is invalid!", "byteRange[1]", before.size());
        refused("The length is invalid!", "byteRange[3]", after.size());
        return std::nullopt;
    }
    // The count covers bytes really fed, not those skipped through a saved state. It is compared
    // before hashing, so the call that passes the limit still finishes and the next one is
    // refused.
    if (before.end > m_input.size() || after.end > m_input.size() ||
        m_bytes_hashed > limits::hashed_bytes(m_input.size())) {
        refused("The hash rang is invalid!", "byteRange[0]", before.begin);
        refused("The hash rang is invalid!", "byteRange[2]", after.begin);
        refused("The hash rang is invalid!", "len", m_input.size());
        return std::nullopt;
    }

    crypto::Digest digest = start_digest(algorithm, certificate);
    if (ranges.before.begin == 0) {
        // SM3 states depend on the certificate hashed in at the start, so each certificate has its
        // own set. SHA-1 ignores the certificate, and its calls share one set under the empty key.
        States& states = m_states[{algorithm, std::string(algorithm == DIG_ALG_SM3 ? certificate : "")}];
        // The state at 0 guarantees that hash_beginning finds an entry at or before any end, as
        // std::prev needs.
        states.try_emplace(0, digest);
        digest = hash_beginning(states, ranges.before.end);
    } else {
        feed(digest, ranges.before);
    }
    feed(digest, ranges.after);
    return digest.value();
}

crypto::Digest RangeDigester::hash_beginning(States& states, int64_t end) {
    // The last state at or before the end. After a call with end 150000, states exist at 0, 65536,
    // 131072 and 150000; a call with 140000 then starts at 131072 and feeds 8928 bytes.
    const auto& [start, saved] = *std::prev(states.upper_bound(end));
    int64_t at = start;
    // Works on a copy, as the saved state must stay as it is for later calls.
    crypto::Digest digest = saved;
    while (at < end) {
        const int64_t next = std::min(at + kBlockSize, end);
        feed(digest, {at, next});
        at = next;
        states.try_emplace(at, digest);
    }
    return digest;
}

void RangeDigester::feed(crypto::Digest& digest, Span span) {
    // Allocated on first use and kept. aligned_alloc wants a size that is a multiple of the
    // alignment: 65536 is 16 * 4096.
    if (!m_buffer)
        m_buffer.reset(static_cast<char*>(std::aligned_alloc(kPageSize, kBlockSize)));
    if (!m_buffer)
        throw std::bad_alloc();
    m_bytes_hashed += span.size();
    for (int64_t at = span.begin; at < span.end; at += kBlockSize) {
        // The last block is cut at the end of the span, so it may be shorter than the buffer.
        const Span block{at, std::min(at + kBlockSize, span.end)};
        m_input.copy(block, m_buffer.get());
        digest.update(std::string_view(m_buffer.get(), static_cast<size_t>(block.size())));
    }
}

}  // namespace pdfseal
