/*
 * Builds RSA keys and runs the four key operations through one path. Each operation passes its
 * OpenSSL init function and the matching EVP_PKEY function to `run`, which makes a fresh context,
 * sets the padding and leaves the two calls for size and result to `run_operation`. Nothing is
 * kept between calls.
 */
#include "crypto/rsa.h"

#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

namespace crypto::rsa {
namespace {

std::optional<Bytes> run(EVP_PKEY* key, int (*prepare)(EVP_PKEY_CTX*), KeyOperation* operation, ByteView input,
                         Padding padding) {
    const KeyContext context(key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr);
    const int mode = padding == Padding::kPkcs1 ? RSA_PKCS1_PADDING : RSA_NO_PADDING;
    // The padding can be set only after the init function has told the context which operation it
    // is for.
    if (!context || prepare(context.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(context.get(), mode) <= 0)
        return std::nullopt;
    return run_operation(context.get(), operation, input);
}

}  // namespace

Key generate(unsigned bits) {
    return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{bits}));
}

Key public_key(ByteView modulus, ByteView exponent) {
    const BigNumber n = big_number(modulus);
    const BigNumber e = big_number(exponent);
    const Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> parameters(OSSL_PARAM_BLD_new());
    // The builder keeps references to n and e, so both must live until `key_from_parameters` has
    // made the list.
    if (!n || !e || !parameters || !OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    return key_from_parameters("RSA", parameters.get(), false);
}

Bytes modulus(const EVP_PKEY* key) {
    const BigNumber n = key_number(key, OSSL_PKEY_PARAM_RSA_N);
    // Takes the shortest size that holds the number, so a 2048-bit modulus gives 256 bytes with no
    // zero in front.
    return n ? bytes_of(n.get(), static_cast<size_t>(BN_num_bytes(n.get()))) : Bytes();
}

std::optional<Bytes> sign(EVP_PKEY* key, ByteView data, Padding padding) {
    return run(key, EVP_PKEY_sign_init, EVP_PKEY_sign, data, padding);
}

std::optional<Bytes> recover(EVP_PKEY* key, ByteView signature, Padding padding) {
    return run(key, EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, signature, padding);
}

std::optional<Bytes> encrypt(EVP_PKEY* key, ByteView plain, Padding padding) {
    return run(key, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, plain, padding);
}

std::optional<Bytes> decrypt(EVP_PKEY* key, ByteView enciphered, Padding padding) {
    return run(key, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, enciphered, padding);
}

}  // namespace crypto::rsa
