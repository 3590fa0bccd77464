#include "crypto/cipher.h"

#include "crypto/openssl.h"
#include "crypto/random.h"

namespace crypto {
namespace {

std::string cipher_name(const CipherSetup& setup) {
    const std::string mode = setup.iv.empty() ? "-ECB" : "-CBC";
    switch (setup.cipher) {
        case Cipher::kAes: return "AES-" + std::to_string(8 * setup.key.size()) + mode;
        case Cipher::kDes: return "DES-EDE3" + mode;
        case Cipher::kSm4: return "SM4" + mode;
    }
    return {};
}

/// Single DES needs OpenSSL's legacy provider; triple DES with one key three times is the same cipher without it.
SecretBytes full_key(const CipherSetup& setup) {
    const ByteView key = setup.key;
    if (setup.cipher == Cipher::kDes && key.size() == 8)
        return SecretBytes(concat({key, key, key}));
    if (setup.cipher == Cipher::kDes && key.size() == 16)
        return SecretBytes(concat({key, key.first(8)}));
    return SecretBytes(key);
}

std::optional<Bytes> run(const CipherSetup& setup, ByteView input, bool encrypting) {
    const EVP_CIPHER* cipher = EVP_get_cipherbyname(cipher_name(setup).c_str());
    const SecretBytes key = full_key(setup);
    if (!cipher || std::cmp_not_equal(key.size(), EVP_CIPHER_get_key_length(cipher)) ||
        std::cmp_not_equal(setup.iv.size(), EVP_CIPHER_get_iv_length(cipher)) ||
        !checked_cast<int>(input.size() + EVP_MAX_BLOCK_LENGTH))
        return std::nullopt;

    const Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(EVP_CIPHER_CTX_new());
    Bytes output(input.size() + EVP_MAX_BLOCK_LENGTH);
    int body = 0;
    int tail = 0;
    if (!context ||
        !EVP_CipherInit_ex(context.get(), cipher, nullptr, key.view().data(), setup.iv.data(), encrypting) ||
        !EVP_CIPHER_CTX_set_padding(context.get(), setup.padding == Padding::kPkcs7) ||
        !EVP_CipherUpdate(context.get(), output.data(), &body, input.data(), static_cast<int>(input.size())) ||
        !EVP_CipherFinal_ex(context.get(), output.data() + body, &tail))
        return std::nullopt;
    output.resize(static_cast<size_t>(body) + static_cast<size_t>(tail));
    return output;
}

}  // namespace

size_t block_size(Cipher cipher) {
    return cipher == Cipher::kDes ? 8 : 16;
}

std::optional<Bytes> encrypt(const CipherSetup& setup, ByteView plain) {
    return run(setup, plain, true);
}

std::optional<Bytes> decrypt(const CipherSetup& setup, ByteView enciphered) {
    return run(setup, enciphered, false);
}

std::optional<Bytes> encrypt_with_leading_iv(Cipher cipher, ByteView key, ByteView plain) {
    const Bytes iv = random_bytes(block_size(cipher));
    const auto enciphered = encrypt({cipher, key, iv, Padding::kPkcs7}, plain);
    return enciphered ? std::optional(concat({iv, *enciphered})) : std::nullopt;
}

std::optional<Bytes> decrypt_with_leading_iv(Cipher cipher, ByteView key, ByteView enciphered) {
    const size_t iv_size = block_size(cipher);
    if (enciphered.size() < iv_size)
        return std::nullopt;
    return decrypt({cipher, key, enciphered.first(iv_size), Padding::kPkcs7}, enciphered.subspan(iv_size));
}

}  // namespace crypto
