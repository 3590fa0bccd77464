#pragma once

#include <openssl/bio.h>

#include "crypto/openssl.h"

namespace crypto {

using Bio = Owned<BIO, BIO_free>;

/// Reads the bytes, which must outlive it. Null when there are none, or too many.
inline Bio reading_bio(ByteView bytes) {
    const auto size = checked_cast<int>(bytes.size());
    return Bio(size && !bytes.empty() ? BIO_new_mem_buf(bytes.data(), *size) : nullptr);
}

/// What `write(BIO*)` writes; empty unless it returns 1.
template <typename Write>
std::string written_text(Write write) {
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char* text = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &text);
    return {text, static_cast<size_t>(size)};
}

}  // namespace crypto
