#include "crypto/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace crypto {
namespace {

void require(bool succeeded) {
    if (!succeeded)
        throw std::runtime_error("OpenSSL cannot compute the digest");
}

}  // namespace

Digest::Digest(Hash hash) : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    require(m_context && EVP_DigestInit_ex(m_context.get(), EVP_get_digestbyname(name_of(hash)), nullptr));
}

Digest::Digest(const Digest& other) : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    require(m_context && EVP_MD_CTX_copy_ex(m_context.get(), other.m_context.get()));
}

Digest& Digest::operator=(Digest other) noexcept {
    m_context.swap(other.m_context);
    return *this;
}

Digest& Digest::update(ByteView bytes) {
    require(EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size()));
    return *this;
}

Bytes Digest::value() const {
    Bytes result(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    require(EVP_DigestFinal_ex(Digest(*this).m_context.get(), result.data(), &size));
    result.resize(size);
    return result;
}

Bytes digest(Hash hash, ByteView bytes) {
    return Digest(hash).update(bytes).value();
}

const char* name_of(Hash hash) {
    constexpr const char* kNames[] = {"MD5", "SHA1", "SHA256", "SM3"};
    return kNames[static_cast<size_t>(hash)];
}

}  // namespace crypto
