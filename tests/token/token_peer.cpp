// Another process that uses the token library, loaded by name as outside middleware loads it.
//
//   token_peer LIBRARY DEVICE lock                      holds SKF_LockDev until its input ends
//   token_peer LIBRARY DEVICE hash COUNT TEXT           prints the SM3 digest of TEXT, COUNT times
//   token_peer LIBRARY DEVICE begin                     begins a digest, which holds the token's engine, until its
//                                                       input ends
//   token_peer LIBRARY DEVICE certificate APP CONTAINER prints the signing certificate
//   token_peer LIBRARY DEVICE replace APP PIN OLD NEW   deletes the container OLD, and makes NEW with an SM2 key
//   token_peer LIBRARY DEVICE reapp OLD NEW PROOF       authenticates with PROOF (hexadecimal) of the token's fixed
//                                                       challenge, deletes the application OLD and makes NEW
//
// Each result is a line; a failure is "error" and the code.

#include <dlfcn.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "GmToken.h"

namespace {

void* g_library = nullptr;

template <typename Function>
Function* function(const char* name) {
    auto* found = reinterpret_cast<Function*>(dlsym(g_library, name));
    if (!found) {
        std::cout << "missing " << name << std::endl;
        std::exit(1);
    }
    return found;
}

#define SKF(name) function<decltype(name)>(#name)

[[noreturn]] void failed(uint32_t code) {
    std::printf("error %x\n", code);
    std::exit(1);
}

void check(uint32_t code) {
    if (code != SAR_OK)
        failed(code);
}

std::string hex(const uint8_t* bytes, size_t size) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

std::vector<uint8_t> bytes_of_hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at + 1 < text.size(); at += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 3 || !(g_library = dlopen(arguments[0].c_str(), RTLD_NOW | RTLD_LOCAL))) {
        std::cerr << "usage: token_peer LIBRARY DEVICE lock|begin|hash COUNT TEXT|certificate APP CONTAINER|"
                     "replace APP PIN OLD NEW\n";
        return 2;
    }
    DEVHANDLE device = nullptr;
    check(SKF(SKF_ConnectDev)(arguments[1].c_str(), &device));
    const std::string& action = arguments[2];
    if (action == "lock") {
        check(SKF(SKF_LockDev)(device, 0xFFFFFFFF));
        std::cout << "locked" << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
        }
        check(SKF(SKF_UnlockDev)(device));
    } else if (action == "begin") {
        HANDLE hash = nullptr;
        check(SKF(SKF_DigestInit)(device, SGD_SM3, nullptr, nullptr, 0, &hash));
        std::cout << "begun" << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
        }
    } else if (action == "hash" && arguments.size() == 5) {
        const std::string& text = arguments[4];
        for (int i = 0; i < std::stoi(arguments[3]); ++i) {
            HANDLE hash = nullptr;
            check(SKF(SKF_DigestInit)(device, SGD_SM3, nullptr, nullptr, 0, &hash));
            uint8_t digest[32];
            uint32_t size = sizeof digest;
            check(SKF(SKF_Digest)(hash, reinterpret_cast<const uint8_t*>(text.data()),
                                  static_cast<uint32_t>(text.size()), digest, &size));
            check(SKF(SKF_CloseHandle)(hash));
            std::cout << "digest " << hex(digest, size) << std::endl;
        }
    } else if (action == "certificate" && arguments.size() == 5) {
        HAPPLICATION app = nullptr;
        HCONTAINER container = nullptr;
        check(SKF(SKF_OpenApplication)(device, arguments[3].c_str(), &app));
        check(SKF(SKF_OpenContainer)(app, arguments[4].c_str(), &container));
        uint32_t size = 0;
        check(SKF(SKF_ExportCertificate)(container, 1, nullptr, &size));
        std::vector<uint8_t> certificate(size);
        check(SKF(SKF_ExportCertificate)(container, 1, certificate.data(), &size));
        std::cout << "certificate " << hex(certificate.data(), size) << std::endl;
    } else if (action == "replace" && arguments.size() == 7) {
        HAPPLICATION app = nullptr;
        HCONTAINER container = nullptr;
        check(SKF(SKF_OpenApplication)(device, arguments[3].c_str(), &app));
        check(SKF(SKF_VerifyPIN)(app, USER_TYPE, arguments[4].c_str(), nullptr));
        check(SKF(SKF_DeleteContainer)(app, arguments[5].c_str()));
        check(SKF(SKF_CreateContainer)(app, arguments[6].c_str(), &container));
        ECCPUBLICKEYBLOB key{};
        check(SKF(SKF_GenECCKeyPair)(container, SGD_SM2_1, &key));
        std::cout << "replaced" << std::endl;
    } else if (action == "reapp" && arguments.size() == 6) {
        uint8_t challenge[8];
        check(SKF(SKF_GenRandom)(device, challenge, sizeof challenge));
        const std::vector<uint8_t> proof = bytes_of_hex(arguments[5]);
        check(SKF(SKF_DevAuth)(device, proof.data(), static_cast<uint32_t>(proof.size())));
        check(SKF(SKF_DeleteApplication)(device, arguments[3].c_str()));
        uint32_t size = 0;
        check(SKF(SKF_EnumApplication)(device, nullptr, &size));  // back to the master file
        HAPPLICATION app = nullptr;
        check(SKF(SKF_CreateApplication)(device, arguments[4].c_str(), "admin-pin", 3, "123456", 3,
                                         SECURE_ANYONE_ACCOUNT, &app));
        std::cout << "replaced" << std::endl;
    } else {
        return 2;
    }
    SKF(SKF_DisConnectDev)(device);
    return 0;
}
