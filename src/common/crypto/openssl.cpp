/*
 * Moves numbers, keys and results between byte strings and OpenSSL objects, and hands the objects
 * it makes to owners that free them. Failures come back as null, empty or nullopt, so that calls
 * can be chained.
 */
#include "crypto/openssl.h"

#include <openssl/param_build.h>

namespace crypto {

BigNumber big_number(ByteView big_endian) {
    const auto size = checked_cast<int>(big_endian.size());
    return BigNumber(size ? BN_bin2bn(big_endian.data(), *size, nullptr) : nullptr);
}

Bytes bytes_of(const BIGNUM* number, size_t size) {
    Bytes bytes(size);
    // BN_bn2binpad gives -1 when the number needs more than `size` bytes: 256 fits in 2 bytes as
    // 01 00, but not in 1.
    if (!number || BN_bn2binpad(number, bytes.data(), static_cast<int>(size)) < 0)
        return {};
    return bytes;
}

BigNumber key_number(const EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    // Allocates the number itself, and leaves null when the key lacks it.
    EVP_PKEY_get_bn_param(key, name, &number);
    return BigNumber(number);
}

Key key_from_parameters(const char* type, OSSL_PARAM_BLD* parameters, bool with_private_part) {
    const Owned<OSSL_PARAM, OSSL_PARAM_free> list(OSSL_PARAM_BLD_to_param(parameters));
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    EVP_PKEY* key = nullptr;
    if (list && context && EVP_PKEY_fromdata_init(context.get()) > 0)
        EVP_PKEY_fromdata(context.get(), &key, with_private_part ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, list.get());
    return Key(key);
}

std::optional<Bytes> run_operation(EVP_PKEY_CTX* context, KeyOperation* operation, ByteView input) {
    size_t size = 0;
    // The first call only asks how much room the result may need.
    if (!context || operation(context, nullptr, &size, input.data(), input.size()) <= 0)
        return std::nullopt;
    Bytes output(size);
    if (operation(context, output.data(), &size, input.data(), input.size()) <= 0)
        return std::nullopt;
    // The second call sets the real length, which can be below that room, as when a decryption
    // drops its padding.
    output.resize(size);
    return output;
}

}  // namespace crypto
