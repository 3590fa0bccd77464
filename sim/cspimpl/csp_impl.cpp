// Stands in for the provider that KeyCsp hands its calls to: each call succeeds, and the few that give something
// give a recognisable value. Built once whole and once without QP_CPDuplicateKey.

#include <cstring>

#include "KeyCsp.h"

// C linkage keeps each name unmangled for lookup by name, and default visibility keeps it exported
// even where the build hides symbols.
#define PROVIDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The three handles differ from each other and from zero, so a test can tell which kind came back
// and that it was written at all.
constexpr CspProvider kProvider = 0x51;
constexpr CspKey kKey = 0x4B;
constexpr CspHash kHash = 0x48;

}  // namespace

// Writes the handle without checking the pointer, so the caller must pass a valid one; the other
// arguments are ignored.
PROVIDER_EXPORT CspBool QP_CPAcquireContext(CspProvider* provider, const char*, uint32_t, CspCallTable*) {
    *provider = kProvider;
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPReleaseContext(CspProvider, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPGenKey(CspProvider, CspAlgorithm, uint32_t, CspKey* key) {
    *key = kKey;
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPDeriveKey(CspProvider, CspAlgorithm, CspHash, uint32_t, CspKey* key) {
    *key = kKey;
    return 1;
}
// Nothing is kept per key, so destroying a handle twice, or one never given out, succeeds too.
PROVIDER_EXPORT CspBool QP_CPDestroyKey(CspProvider, CspKey) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPSetKeyParam(CspProvider, CspKey, uint32_t, const uint8_t*, uint32_t) {
    return 1;
}
// Leaves buffer and length as the caller set them; a caller that reads them afterwards finds its
// own values.
PROVIDER_EXPORT CspBool QP_CPGetKeyParam(CspProvider, CspKey, uint32_t, uint8_t*, uint32_t*, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPSetProvParam(CspProvider, uint32_t, const uint8_t*, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPGetProvParam(CspProvider, uint32_t, uint8_t*, uint32_t*, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPSetHashParam(CspProvider, CspHash, uint32_t, const uint8_t*, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPGetHashParam(CspProvider, CspHash, uint32_t, uint8_t*, uint32_t*, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPExportKey(CspProvider, CspKey, CspKey, uint32_t, uint32_t, uint8_t*, uint32_t*) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPImportKey(CspProvider, const uint8_t*, uint32_t, CspKey, uint32_t, CspKey* key) {
    *key = kKey;
    return 1;
}
// The data is not transformed: the buffer keeps the plaintext and the length stays as passed.
PROVIDER_EXPORT CspBool QP_CPEncrypt(CspProvider, CspKey, CspHash, CspBool, uint32_t, uint8_t*, uint32_t*, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPDecrypt(CspProvider, CspKey, CspHash, CspBool, uint32_t, uint8_t*, uint32_t*) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPCreateHash(CspProvider, CspAlgorithm, CspKey, uint32_t, CspHash* hash) {
    *hash = kHash;
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPHashData(CspProvider, CspHash, const uint8_t*, uint32_t, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPHashSessionKey(CspProvider, CspHash, CspKey, uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPSignHash(CspProvider, CspHash, uint32_t, const char16_t*, uint32_t, uint8_t*, uint32_t*) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPDestroyHash(CspProvider, CspHash) {
    return 1;
}
// Accepts whatever signature it gets, so success shows only that the call arrived.
PROVIDER_EXPORT CspBool QP_CPVerifySignature(CspProvider, CspHash, const uint8_t*, uint32_t, CspKey, const char16_t*,
                                             uint32_t) {
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPGenRandom(CspProvider, uint32_t length, uint8_t* buffer) {
    // Fills exactly `length` bytes: a length of 4 gives A5 A5 A5 A5, and 0 writes nothing.
    std::memset(buffer, 0xA5, length);
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPGetUserKey(CspProvider, uint32_t, CspKey* key) {
    *key = kKey;
    return 1;
}
PROVIDER_EXPORT CspBool QP_CPDuplicateHash(CspProvider, CspHash, uint32_t*, uint32_t, CspHash* hash) {
    *hash = kHash;
    return 1;
}
#ifndef WITHOUT_DUPLICATE_KEY
// Gives the same handle as generating or importing a key, so a copy cannot be told from its source
// by value.
PROVIDER_EXPORT CspBool QP_CPDuplicateKey(CspProvider, CspKey, uint32_t*, uint32_t, CspKey* key) {
    *key = kKey;
    return 1;
}
#endif
