#include <openssl/err.h>

#include <algorithm>
#include <memory>

#include "certificates.h"
#include "crypto/cipher.h"
#include "crypto/rsa.h"
#include "crypto/signature.h"
#include "platform/text.h"
#include "session.h"

using namespace zrq;

namespace {

constexpr size_t kTripleDesKeySize = 24;

/// The frame of every entry point: it needs a handle, lets no exception out, and leaves no OpenSSL error for its host.
template <typename Body>
int32_t entry(void* handle, Body body) noexcept {
    if (!handle)
        return kBadArgument;
    ERR_set_mark();
    int32_t code = kFailed;
    try {
        code = body();
    } catch (const std::exception&) {
        code = kFailed;
    }
    ERR_pop_to_mark();
    return code;
}

Session& session(void* handle) {
    return *static_cast<Session*>(handle);
}

std::optional<ByteView> input(const uint8_t* data, int32_t length) {
    if (length < 0 || (!data && length > 0))
        return std::nullopt;
    return ByteView(data, static_cast<size_t>(length));
}

std::string input(const char* gbk) {
    return gbk ? platform::from_gbk(gbk) : std::string();
}

/// Nothing is an answer too, such as the list of keys when none is plugged in.
Code output(ByteView bytes, uint8_t* buffer, int32_t* length) {
    const auto size = checked_cast<int32_t>(bytes.size());
    if (!length || !size)
        return kBadArgument;
    if (*size == 0) {
        if (buffer && *length > 0)
            buffer[0] = 0;
        *length = 0;
        return kOk;
    }
    const int32_t capacity = std::exchange(*length, *size);
    if (!buffer)
        return kOk;
    if (capacity < *size)
        return kBufferTooSmall;
    std::ranges::copy(bytes, buffer);
    if (capacity > *size)
        buffer[*size] = 0;
    return kOk;
}

Code output_bytes(const std::optional<Bytes>& bytes, uint8_t* buffer, int32_t* length) {
    return bytes ? output(*bytes, buffer, length) : kFailed;
}

Code output_text(const Result<std::string>& text, char* buffer, int32_t* length) {
    return text ? output(platform::to_gbk(text.value), reinterpret_cast<uint8_t*>(buffer), length) : text.code;
}

Code output_number(int number, int32_t* place) {
    if (!place)
        return kBadArgument;
    *place = number;
    return kOk;
}

template <typename Body>
int32_t key_entry(void* handle, const char* container, Body body) noexcept {
    return entry(handle, [&] {
        const auto key = KeyFolder::with_container(input(container));
        return key ? body(*key) : kNoSuchKey;
    });
}

template <typename Body>
int32_t certificate_entry(void* handle, const uint8_t* der, int32_t length, Body body) noexcept {
    return entry(handle, [&] {
        const auto certificate = crypto::certificate_from_der(input(der, length).value_or(ByteView()));
        return certificate ? body(certificate.get()) : kBadCertificate;
    });
}

template <typename Body>
int32_t signing_entry(void* handle, const char* container, std::optional<ByteView> data, Body body) noexcept {
    return entry(handle, [&] {
        if (!data)
            return kBadArgument;
        const auto key = session(handle).signing_key(input(container));
        return key ? body(key.value, *data) : key.code;
    });
}

}  // namespace

int32_t SOF_Initialize(void** handle) {
    return entry(handle, [&] {
        *handle = std::make_unique<Session>().release();
        return kOk;
    });
}

int32_t SOF_Finalize(void* handle) {
    return entry(handle, [&] {
        const std::unique_ptr<Session> ended(&session(handle));
        return kOk;
    });
}

int32_t SetUserConfig(void* handle, int32_t /*item*/, const char* value) {
    return handle && value ? kOk : kBadArgument;
}

int32_t GetDeviceCountEx(void* handle, int32_t /*kind*/, int32_t* count) {
    return entry(handle, [&] { return output_number(static_cast<int>(KeyFolder::plugged_in().size()), count); });
}

int32_t GetAllDeviceSN(void* handle, char* list, int32_t* length) {
    return entry(handle, [&] {
        std::string serials;
        for (const KeyFolder& key : KeyFolder::plugged_in())
            serials += key.serial() + ';';
        return output_text(serials, list, length);
    });
}

int32_t GetDeviceInfo(void* handle, const char* serial, int32_t item, char* text, int32_t* length) {
    return entry(handle, [&] {
        const auto key = KeyFolder::with_serial(input(serial));
        if (!key)
            return kNoSuchKey;
        switch (item) {
            case kDeviceKeyType: return output_text(certificate_info(key->certificate(), kCertKeyType), text, length);
            case kDeviceVidPid: return output_text(key->vid_pid(), text, length);
            default: return kNotSupported;
        }
    });
}

int32_t SOF_GetUserList(void* handle, char* list, int32_t* length) {
    return entry(handle, [&] {
        std::string users;
        for (const KeyFolder& key : KeyFolder::plugged_in())
            users += key.user_name() + "||" + key.container() + "&&&";
        return output_text(users, list, length);
    });
}

int32_t SOF_ExportUserCert(void* handle, const char* container, uint8_t* certificate, int32_t* length) {
    return key_entry(handle, container, [&](const KeyFolder& key) {
        return output(crypto::certificate_der(key.certificate()), certificate, length);
    });
}

int32_t SOF_ReadFile(void* handle, const char* container, const char* name, uint8_t* content, int32_t* length) {
    return key_entry(handle, container, [&](const KeyFolder& key) {
        const auto file = key.read_file(input(name));
        return file ? output(file.value, content, length) : file.code;
    });
}

int32_t SOF_Login(void* handle, const char* container, const char* pin) {
    return entry(handle,
                 [&] { return pin ? session(handle).login(input(container), std::string_view(pin)) : kBadArgument; });
}

int32_t SOF_GetPinRetryCount(void* handle, const char* container, int32_t* count) {
    return key_entry(handle, container, [&](const KeyFolder& key) { return output_number(key.tries_left(), count); });
}

int32_t SetPinPrompt(void* handle, PinPrompt prompt, void* context) {
    return entry(handle, [&] {
        session(handle).set_prompt(prompt, context);
        return kOk;
    });
}

int32_t SOF_SignData(void* handle, const char* container, const uint8_t* data, int32_t data_length, uint8_t* signature,
                     int32_t* length) {
    return signing_entry(handle, container, input(data, data_length), [&](EVP_PKEY* key, ByteView message) {
        const Bytes digest = crypto::digest_to_sign(key, message, crypto::Hash::kSha256);
        return output_bytes(crypto::sign_digest(key, digest), signature, length);
    });
}

int32_t SOF_SignHashData(void* handle, const char* container, const uint8_t* digest, int32_t digest_length,
                         uint8_t* signature, int32_t* length) {
    return signing_entry(handle, container, input(digest, digest_length), [&](EVP_PKEY* key, ByteView finished) {
        return output_bytes(crypto::sign_digest(key, finished), signature, length);
    });
}

int32_t SOF_VerifySignedData(void* handle, const uint8_t* certificate, int32_t certificate_length, const uint8_t* data,
                             int32_t data_length, const uint8_t* signature, int32_t signature_length) {
    return certificate_entry(handle, certificate, certificate_length, [&](const X509* signer) {
        const auto message = input(data, data_length);
        const auto value = input(signature, signature_length);
        if (!message || !value)
            return kBadArgument;
        EVP_PKEY* key = X509_get0_pubkey(signer);
        const auto valid_over = [&](crypto::Hash hash) {
            return crypto::verify_digest(key, crypto::digest_to_sign(key, *message, hash), *value);
        };
        const bool valid =
            valid_over(crypto::Hash::kSha256) || (crypto::is_rsa(key) && valid_over(crypto::Hash::kSha1));
        return valid ? kOk : kBadSignature;
    });
}

int32_t SOF_ValidateCert(void* handle, const uint8_t* certificate, int32_t certificate_length) {
    return certificate_entry(handle, certificate, certificate_length, validate_certificate);
}

int32_t SOF_GetCertInfo(void* handle, const uint8_t* certificate, int32_t certificate_length, int32_t item, char* text,
                        int32_t* length) {
    return certificate_entry(handle, certificate, certificate_length, [&](const X509* parsed) {
        return output_text(certificate_info(parsed, item), text, length);
    });
}

int32_t SOF_GetCertInfoByOid(void* handle, const uint8_t* certificate, int32_t certificate_length, const char* oid,
                             char* text, int32_t* length) {
    return certificate_entry(handle, certificate, certificate_length, [&](const X509* parsed) {
        const auto extension = crypto::extension_text(parsed, input(oid));
        return extension ? output_text(*extension, text, length) : kNoSuchExtension;
    });
}

int32_t SOF_GetCertEntity(void* handle, const uint8_t* certificate, int32_t certificate_length, char* text,
                          int32_t* length) {
    return certificate_entry(handle, certificate, certificate_length,
                             [&](const X509* parsed) { return output_text(certificate_entity(parsed), text, length); });
}

int32_t SOF_PubKeyEncrypt(void* handle, const uint8_t* certificate, int32_t certificate_length, const uint8_t* data,
                          int32_t data_length, uint8_t* enciphered, int32_t* length) {
    return certificate_entry(handle, certificate, certificate_length, [&](const X509* recipient) {
        EVP_PKEY* key = X509_get0_pubkey(recipient);
        const auto plain = input(data, data_length);
        if (!plain)
            return kBadArgument;
        return crypto::is_rsa(key) ? output_bytes(crypto::rsa::encrypt(key, *plain), enciphered, length)
                                   : kNotSupported;
    });
}

int32_t SOF_SetEncryptMethod(void* handle, int32_t method) {
    return entry(handle, [&] { return method == kTripleDesCbc ? kOk : kNotSupported; });
}

int32_t SOF_SymEncryptData(void* handle, const uint8_t* key, int32_t key_length, const uint8_t* data,
                           int32_t data_length, uint8_t* enciphered, int32_t* length) {
    return entry(handle, [&] {
        const auto secret = input(key, key_length);
        const auto plain = input(data, data_length);
        if (!secret || secret->size() != kTripleDesKeySize || !plain)
            return kBadArgument;
        return output_bytes(crypto::encrypt_with_leading_iv(crypto::Cipher::kDes, *secret, *plain), enciphered, length);
    });
}
