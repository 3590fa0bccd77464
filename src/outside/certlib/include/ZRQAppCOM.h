#pragma once

#include <cstdint>

/// ZRQAppCOM, the certificate-application library: all that the suite does with a person's USB key goes through it.
/// It is always loaded by name (see certlib/sof_library.h), so another library with these exports can take its place.
///
/// Every function takes the handle first and returns 0 or a code below. Texts are GBK and end with a NUL; certificates
/// are DER. For an output, the capacity goes in and the length comes out. A null buffer asks for the length alone; a
/// buffer that is too small gives kBufferTooSmall and the length needed. A NUL follows the output where there is room.
/// A list may be empty, as the list of keys is when none is plugged in.
/// A handle is used by one thread at a time.

namespace zrq {

/// The class under which the path of the library is registered.
constexpr char kClassId[] = "{3F367B74-92D9-4C5E-AB93-234F8A91D5E6}";

enum Code : int32_t {
    kOk = 0,
    kFailed = 0x0B000001,
    kNotSupported,
    kBadArgument,
    kBufferTooSmall,
    kNoSuchKey,  ///< no key that is plugged in has this container or serial number
    kNoSuchFile,
    kNoSuchExtension,
    kWrongPin,
    kLocked,
    kNotLoggedIn,  ///< and no PIN was given when it was asked for
    kBadCertificate,
    kNotTrusted,
    kNotYetValid,  ///< said only of a certificate that is trusted
    kExpired,      ///< likewise
    kBadSignature,
};

/// For SOF_GetCertInfo. Times are "yyyyMMddHHmmss" in UTC+8, whatever the machine's zone.
enum CertItem : int32_t {
    kCertVersion = 1,
    kCertSerialNumber = 2,  ///< in hexadecimal
    kCertKeyType = 3,       ///< "RSA" or "SM2"
    kCertIssuerName = 8,
    kCertValidFrom = 11,
    kCertValidUntil = 12,
    kCertSubjectCountry = 13,
    kCertSubjectOrganisation = 14,
    kCertSubjectUnit = 15,
    kCertSubjectName = 17,
    kCertPublicKey = 20,  ///< the SubjectPublicKeyInfo in Base64
};

/// For GetDeviceInfo.
enum DeviceItem : int32_t {
    kDeviceKeyType = 7,   ///< "RSA" or "SM2"
    kDeviceVidPid = 116,  ///< such as "1209_0001"
};

/// For SOF_SetEncryptMethod: three-key triple DES in CBC mode with PKCS#7 padding, a random IV in front.
constexpr int32_t kTripleDesCbc = 0x2001;

/// The file of a key that holds the GIF which is stamped on a PDF.
constexpr char kSealPictureFile[] = "seal.gif";

/// Asks a person for the PIN of `user`. `rejected` is 1 when the PIN before was wrong. Writes the PIN, with its NUL,
/// into the buffer and returns 0; any other result gives up.
using PinPrompt = int32_t (*)(void* context, const char* user, int32_t tries_left, int32_t rejected, char* pin,
                              int32_t capacity);

}  // namespace zrq

#pragma GCC visibility push(default)
extern "C" {

int32_t SOF_Initialize(void** handle);
/// Also logs out of every key.
int32_t SOF_Finalize(void* handle);
/// Accepts every item; none has an effect.
int32_t SetUserConfig(void* handle, int32_t item, const char* value);

// Keys

/// `kind` is not looked at: there is one kind of key.
int32_t GetDeviceCountEx(void* handle, int32_t kind, int32_t* count);
/// Each serial number is followed by ";".
int32_t GetAllDeviceSN(void* handle, char* list, int32_t* length);
int32_t GetDeviceInfo(void* handle, const char* serial, int32_t item, char* text, int32_t* length);
/// "name||container&&&" for each certificate. A container is "id/serial number of the key".
int32_t SOF_GetUserList(void* handle, char* list, int32_t* length);
int32_t SOF_ExportUserCert(void* handle, const char* container, uint8_t* certificate, int32_t* length);
int32_t SOF_ReadFile(void* handle, const char* container, const char* name, uint8_t* content, int32_t* length);

// Signing

/// A wrong PIN uses up one try, a right one restores them all, and a key without tries stays locked.
/// The login lasts until the handle is finalised or the key is found gone.
int32_t SOF_Login(void* handle, const char* container, const char* pin);
int32_t SOF_GetPinRetryCount(void* handle, const char* container, int32_t* count);
/// Signing without a login calls this prompt, and fails when there is none.
int32_t SetPinPrompt(void* handle, zrq::PinPrompt prompt, void* context);
/// PKCS#1 v1.5 over SHA-256 with an RSA key; with an SM2 key, the DER form of a GM/T 0009 signature.
int32_t SOF_SignData(void* handle, const char* container, const uint8_t* data, int32_t data_length, uint8_t* signature,
                     int32_t* length);
/// The same for a finished digest. With an RSA key its length tells SHA-1 from SHA-256.
int32_t SOF_SignHashData(void* handle, const char* container, const uint8_t* digest, int32_t digest_length,
                         uint8_t* signature, int32_t* length);

// What needs no key

/// An RSA signature may be over SHA-256 or SHA-1.
int32_t SOF_VerifySignedData(void* handle, const uint8_t* certificate, int32_t certificate_length, const uint8_t* data,
                             int32_t data_length, const uint8_t* signature, int32_t signature_length);
/// 0 when a trust anchor vouches for the certificate and it is valid now. Revocation is not checked.
int32_t SOF_ValidateCert(void* handle, const uint8_t* certificate, int32_t certificate_length);
int32_t SOF_GetCertInfo(void* handle, const uint8_t* certificate, int32_t certificate_length, int32_t item, char* text,
                        int32_t* length);
/// The text of the extension with this dotted object identifier.
int32_t SOF_GetCertInfoByOid(void* handle, const uint8_t* certificate, int32_t certificate_length, const char* oid,
                             char* text, int32_t* length);
/// Who holds the certificate: its entity extension, or else its owner extension, or else its serial number.
int32_t SOF_GetCertEntity(void* handle, const uint8_t* certificate, int32_t certificate_length, char* text,
                          int32_t* length);
/// RSA with PKCS#1 v1.5 padding.
int32_t SOF_PubKeyEncrypt(void* handle, const uint8_t* certificate, int32_t certificate_length, const uint8_t* data,
                          int32_t data_length, uint8_t* enciphered, int32_t* length);
int32_t SOF_SetEncryptMethod(void* handle, int32_t method);
int32_t SOF_SymEncryptData(void* handle, const uint8_t* key, int32_t key_length, const uint8_t* data,
                           int32_t data_length, uint8_t* enciphered, int32_t* length);
}
#pragma GCC visibility pop
