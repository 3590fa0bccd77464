#pragma once

#include <cstdint>

// The cryptographic service provider "QPNVCSP RSA Cryptographic Server Provider". It does no cryptography: it binds
// the provider library that its own file name names (libsh_NAME.so binds libNAME.so, from the same folder) and hands
// every call on, with its result and errno, unchanged. Unbound, each call sets errno to kCspNoImplementation, clears
// the output that it would have written, and fails.
//
// The implementation provides these functions with "QP_" in front of their names, and QP_CPDuplicateHash and
// QP_CPDuplicateKey besides; without any one of them the shim stays unbound.

using CspProvider = uintptr_t;
using CspKey = uintptr_t;
using CspHash = uintptr_t;
using CspAlgorithm = uint32_t;
using CspBool = int32_t;
struct CspCallTable;

constexpr int kCspNoImplementation = static_cast<int>(0x80FF0824);

#pragma GCC visibility push(default)
extern "C" {

CspBool CPAcquireContext(CspProvider* provider, const char* container, uint32_t flags, CspCallTable* callTable);
CspBool CPReleaseContext(CspProvider provider, uint32_t flags);
CspBool CPGenKey(CspProvider provider, CspAlgorithm algorithm, uint32_t flags, CspKey* key);
CspBool CPDeriveKey(CspProvider provider, CspAlgorithm algorithm, CspHash base, uint32_t flags, CspKey* key);
CspBool CPDestroyKey(CspProvider provider, CspKey key);
CspBool CPSetKeyParam(CspProvider provider, CspKey key, uint32_t parameter, const uint8_t* data, uint32_t flags);
CspBool CPGetKeyParam(CspProvider provider, CspKey key, uint32_t parameter, uint8_t* data, uint32_t* length,
                      uint32_t flags);
CspBool CPSetProvParam(CspProvider provider, uint32_t parameter, const uint8_t* data, uint32_t flags);
CspBool CPGetProvParam(CspProvider provider, uint32_t parameter, uint8_t* data, uint32_t* length, uint32_t flags);
CspBool CPSetHashParam(CspProvider provider, CspHash hash, uint32_t parameter, const uint8_t* data, uint32_t flags);
CspBool CPGetHashParam(CspProvider provider, CspHash hash, uint32_t parameter, uint8_t* data, uint32_t* length,
                       uint32_t flags);
CspBool CPExportKey(CspProvider provider, CspKey key, CspKey exchangeKey, uint32_t blobType, uint32_t flags,
                    uint8_t* data, uint32_t* length);
CspBool CPImportKey(CspProvider provider, const uint8_t* data, uint32_t dataLength, CspKey exchangeKey, uint32_t flags,
                    CspKey* key);
CspBool CPEncrypt(CspProvider provider, CspKey key, CspHash hash, CspBool final, uint32_t flags, uint8_t* data,
                  uint32_t* length, uint32_t bufferLength);
CspBool CPDecrypt(CspProvider provider, CspKey key, CspHash hash, CspBool final, uint32_t flags, uint8_t* data,
                  uint32_t* length);
CspBool CPCreateHash(CspProvider provider, CspAlgorithm algorithm, CspKey key, uint32_t flags, CspHash* hash);
CspBool CPHashData(CspProvider provider, CspHash hash, const uint8_t* data, uint32_t length, uint32_t flags);
CspBool CPHashSessionKey(CspProvider provider, CspHash hash, CspKey key, uint32_t flags);
CspBool CPSignHash(CspProvider provider, CspHash hash, uint32_t keySpec, const char16_t* description, uint32_t flags,
                   uint8_t* signature, uint32_t* length);
CspBool CPDestroyHash(CspProvider provider, CspHash hash);
CspBool CPVerifySignature(CspProvider provider, CspHash hash, const uint8_t* signature, uint32_t signatureLength,
                          CspKey publicKey, const char16_t* description, uint32_t flags);
CspBool CPGenRandom(CspProvider provider, uint32_t length, uint8_t* buffer);
CspBool CPGetUserKey(CspProvider provider, uint32_t keySpec, CspKey* key);

/// Registers the provider, with the signature from the file beside the shim that has its name and ".sig". 0, or a
/// COM error: 0x80070000 | errno of the step that failed.
int32_t DllRegisterServer();
/// Always 0.
int32_t DllUnregisterServer();
}
#pragma GCC visibility pop
