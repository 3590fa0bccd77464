#include <dlfcn.h>

#include <algorithm>
#include <cerrno>

#include "KeyCsp.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/library.h"
#include "platform/text.h"

namespace {

enum Entry {
    kAcquireContext,
    kReleaseContext,
    kGenKey,
    kDeriveKey,
    kDestroyKey,
    kSetKeyParam,
    kGetKeyParam,
    kSetProvParam,
    kGetProvParam,
    kSetHashParam,
    kGetHashParam,
    kExportKey,
    kImportKey,
    kEncrypt,
    kDecrypt,
    kCreateHash,
    kHashData,
    kHashSessionKey,
    kSignHash,
    kDestroyHash,
    kVerifySignature,
    kGenRandom,
    kGetUserKey,
    kDuplicateHash,
    kDuplicateKey,
    kEntries,
};

constexpr const char* kEntryNames[kEntries] = {
    "QP_CPAcquireContext",  "QP_CPReleaseContext", "QP_CPGenKey",         "QP_CPDeriveKey",     "QP_CPDestroyKey",
    "QP_CPSetKeyParam",     "QP_CPGetKeyParam",    "QP_CPSetProvParam",   "QP_CPGetProvParam",  "QP_CPSetHashParam",
    "QP_CPGetHashParam",    "QP_CPExportKey",      "QP_CPImportKey",      "QP_CPEncrypt",       "QP_CPDecrypt",
    "QP_CPCreateHash",      "QP_CPHashData",       "QP_CPHashSessionKey", "QP_CPSignHash",      "QP_CPDestroyHash",
    "QP_CPVerifySignature", "QP_CPGenRandom",      "QP_CPGetUserKey",     "QP_CPDuplicateHash", "QP_CPDuplicateKey",
};

constexpr std::string_view kShimPrefix = "libsh_";
constexpr const char* kProviderKey =
    "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\QPNVCSP RSA Cryptographic Server Provider";
constexpr uint32_t kFullRsaProvider = 1;
constexpr int32_t kWin32Facility = static_cast<int32_t>(0x80070000);

/// Filled once while the shim is loaded, and only read after that.
struct Binding {
    platform::Library implementation;
    void* entries[kEntries] = {};
};
/// Made on first use, as the binding runs before the file's other objects are made.
Binding& binding() {
    static Binding instance;
    return instance;
}

platform::Path own_path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_path), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

/// Whether the library at `path` offers every entry. It is loaded for the look-up only, and unloaded again
/// whatever the answer: a library that the shim refuses leaves nothing of it behind.
bool offers_every_entry(const platform::Path& path) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    const bool whole = std::all_of(std::begin(kEntryNames), std::end(kEntryNames),
                                   [library](const char* name) { return dlsym(library, name) != nullptr; });
    dlclose(library);
    return whole;
}

/// The implementation that the shim's own file name names: libsh_NAME.so names libNAME.so beside it.
__attribute__((constructor)) void bind_implementation() {
    const std::string name = platform::ascii_lower(own_path().filename().string());
    if (!name.starts_with(kShimPrefix))
        return;
    const platform::Path file = platform::program_folder() / ("lib" + name.substr(kShimPrefix.size()));
    if (!offers_every_entry(file))
        return;
    auto implementation = platform::Library::at(file);
    void* entries[kEntries] = {};
    for (int i = 0; i < kEntries; ++i)
        if (!(entries[i] = implementation.function<void>(kEntryNames[i])))
            return;
    binding().implementation = std::move(implementation);
    std::copy(std::begin(entries), std::end(entries), binding().entries);
}

template <Entry entry, typename Output, typename... Arguments>
CspBool forward(Output* output, Arguments... arguments) {
    using Function = CspBool(Arguments...);
    if (auto* function = reinterpret_cast<Function*>(binding().entries[entry]))
        return function(arguments...);
    if (output)
        *output = 0;
    errno = kCspNoImplementation;
    return 0;
}

/// For the calls without an output to clear.
constexpr int* kNothing = nullptr;

int32_t mapped(int error) {
    return error > 0 ? kWin32Facility | (error & 0xFFFF) : error;
}

}  // namespace

CspBool CPAcquireContext(CspProvider* provider, const char* container, uint32_t flags, CspCallTable* callTable) {
    return forward<kAcquireContext>(provider, provider, container, flags, callTable);
}
CspBool CPReleaseContext(CspProvider provider, uint32_t flags) {
    return forward<kReleaseContext>(kNothing, provider, flags);
}
CspBool CPGenKey(CspProvider provider, CspAlgorithm algorithm, uint32_t flags, CspKey* key) {
    return forward<kGenKey>(key, provider, algorithm, flags, key);
}
CspBool CPDeriveKey(CspProvider provider, CspAlgorithm algorithm, CspHash base, uint32_t flags, CspKey* key) {
    return forward<kDeriveKey>(key, provider, algorithm, base, flags, key);
}
CspBool CPDestroyKey(CspProvider provider, CspKey key) {
    return forward<kDestroyKey>(kNothing, provider, key);
}
CspBool CPSetKeyParam(CspProvider provider, CspKey key, uint32_t parameter, const uint8_t* data, uint32_t flags) {
    return forward<kSetKeyParam>(kNothing, provider, key, parameter, data, flags);
}
CspBool CPGetKeyParam(CspProvider provider, CspKey key, uint32_t parameter, uint8_t* data, uint32_t* length,
                      uint32_t flags) {
    return forward<kGetKeyParam>(length, provider, key, parameter, data, length, flags);
}
CspBool CPSetProvParam(CspProvider provider, uint32_t parameter, const uint8_t* data, uint32_t flags) {
    return forward<kSetProvParam>(kNothing, provider, parameter, data, flags);
}
CspBool CPGetProvParam(CspProvider provider, uint32_t parameter, uint8_t* data, uint32_t* length, uint32_t flags) {
    return forward<kGetProvParam>(length, provider, parameter, data, length, flags);
}
CspBool CPSetHashParam(CspProvider provider, CspHash hash, uint32_t parameter, const uint8_t* data, uint32_t flags) {
    return forward<kSetHashParam>(kNothing, provider, hash, parameter, data, flags);
}
CspBool CPGetHashParam(CspProvider provider, CspHash hash, uint32_t parameter, uint8_t* data, uint32_t* length,
                       uint32_t flags) {
    return forward<kGetHashParam>(length, provider, hash, parameter, data, length, flags);
}
CspBool CPExportKey(CspProvider provider, CspKey key, CspKey exchangeKey, uint32_t blobType, uint32_t flags,
                    uint8_t* data, uint32_t* length) {
    return forward<kExportKey>(length, provider, key, exchangeKey, blobType, flags, data, length);
}
CspBool CPImportKey(CspProvider provider, const uint8_t* data, uint32_t dataLength, CspKey exchangeKey, uint32_t flags,
                    CspKey* key) {
    return forward<kImportKey>(key, provider, data, dataLength, exchangeKey, flags, key);
}
CspBool CPEncrypt(CspProvider provider, CspKey key, CspHash hash, CspBool final, uint32_t flags, uint8_t* data,
                  uint32_t* length, uint32_t bufferLength) {
    return forward<kEncrypt>(length, provider, key, hash, final, flags, data, length, bufferLength);
}
CspBool CPDecrypt(CspProvider provider, CspKey key, CspHash hash, CspBool final, uint32_t flags, uint8_t* data,
                  uint32_t* length) {
    return forward<kDecrypt>(length, provider, key, hash, final, flags, data, length);
}
CspBool CPCreateHash(CspProvider provider, CspAlgorithm algorithm, CspKey key, uint32_t flags, CspHash* hash) {
    return forward<kCreateHash>(hash, provider, algorithm, key, flags, hash);
}
CspBool CPHashData(CspProvider provider, CspHash hash, const uint8_t* data, uint32_t length, uint32_t flags) {
    return forward<kHashData>(kNothing, provider, hash, data, length, flags);
}
CspBool CPHashSessionKey(CspProvider provider, CspHash hash, CspKey key, uint32_t flags) {
    return forward<kHashSessionKey>(kNothing, provider, hash, key, flags);
}
CspBool CPSignHash(CspProvider provider, CspHash hash, uint32_t keySpec, const char16_t* description, uint32_t flags,
                   uint8_t* signature, uint32_t* length) {
    return forward<kSignHash>(length, provider, hash, keySpec, description, flags, signature, length);
}
CspBool CPDestroyHash(CspProvider provider, CspHash hash) {
    return forward<kDestroyHash>(kNothing, provider, hash);
}
CspBool CPVerifySignature(CspProvider provider, CspHash hash, const uint8_t* signature, uint32_t signatureLength,
                          CspKey publicKey, const char16_t* description, uint32_t flags) {
    return forward<kVerifySignature>(kNothing, provider, hash, signature, signatureLength, publicKey, description,
                                     flags);
}
CspBool CPGenRandom(CspProvider provider, uint32_t length, uint8_t* buffer) {
    return forward<kGenRandom>(kNothing, provider, length, buffer);
}
CspBool CPGetUserKey(CspProvider provider, uint32_t keySpec, CspKey* key) {
    return forward<kGetUserKey>(key, provider, keySpec, key);
}

int32_t DllRegisterServer() {
    const platform::Path path = own_path();
    if (path.empty())
        return mapped(ENOENT);
    platform::Path signature_file = path;
    signature_file.replace_extension(".sig");
    errno = 0;
    const auto signature = platform::read_file(signature_file);
    if (!signature)
        return mapped(errno ? errno : ENOENT);
    if (signature->empty())
        return mapped(EINVAL);
    const bool registered = platform::key_tree::set(kProviderKey, {{"Image Path", path.filename().string()},
                                                                   {"Type", kFullRsaProvider},
                                                                   {"Signature", std::string(as_text(*signature))}});
    return registered ? 0 : mapped(EIO);
}

int32_t DllUnregisterServer() {
    platform::key_tree::remove_key(kProviderKey);
    return 0;
}
