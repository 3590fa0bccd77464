#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "platform/bytes.h"

/// The published algorithms, all from OpenSSL. This header is for code that has to talk to OpenSSL itself.
namespace crypto {

template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

/// Owns one OpenSSL object: `Owned<X509, X509_free>`.
template <typename T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

using BigNumber = Owned<BIGNUM, BN_clear_free>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using KeyContext = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

BigNumber big_number(ByteView big_endian);

/// Big-endian, filled with zeros in front to `size` bytes. Empty when the number is null or does not fit.
Bytes bytes_of(const BIGNUM* number, size_t size);

/// One number of a key, by its OSSL_PKEY_PARAM_ name; null when the key has none such.
BigNumber key_number(const EVP_PKEY* key, const char* name);

/// A key of the type ("RSA", "SM2") from the collected parameters; null when they make none.
Key key_from_parameters(const char* type, OSSL_PARAM_BLD* parameters, bool with_private_part);

/// The DER form through an i2d_ function; empty on failure.
template <typename T>
Bytes to_der(const T* object, int (*encode)(const T*, unsigned char**)) {
    const int size = object ? encode(object, nullptr) : 0;
    Bytes der(size > 0 ? static_cast<size_t>(size) : 0);
    unsigned char* out = der.data();
    return !der.empty() && encode(object, &out) == size ? der : Bytes();
}

/// Reads the object at the start of the bytes through a d2i_ function: `from_der<X509_free>(bytes, d2i_X509)`.
template <auto Free, typename T>
Owned<T, Free> from_der(ByteView der, T* (*decode)(T**, const unsigned char**, long)) {
    const unsigned char* in = der.data();
    return Owned<T, Free>(der.empty() ? nullptr : decode(nullptr, &in, static_cast<long>(der.size())));
}

/// Runs EVP_PKEY_sign, _encrypt, _decrypt or _verify_recover on a prepared context.
using KeyOperation = int(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);
std::optional<Bytes> run_operation(EVP_PKEY_CTX* context, KeyOperation* operation, ByteView input);

}  // namespace crypto
