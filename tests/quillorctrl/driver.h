/*
 * Adapts QLInterface to strings for the tests and bundles its calls into whole operations. sign
 * and verify run the steps in the order the interface needs and pass the contents through put,
 * while get turns an output buffer into a string. The shared texts model an incrementally updated
 * PDF: kContent begins with kDocument, which is what makes checks on a leading part of the content
 * possible.
 */
#pragma once

#include <gmock/gmock.h>

#include "QLInterface.h"
#include "support/files.h"
#include "support/home.h"
#include "support/verification_server.h"

// Values for the first constructor argument of Engine.
constexpr bool kByHand = true;
constexpr bool kByKey = false;

const std::string kDocument = "%PDF-1.7 the document as it was";
const std::string kContent = kDocument + " and the update that holds the signature";

/// A QLInterface that takes and gives strings.
class Engine : public QLInterface {
public:
    Engine(bool hand, SIG_ALG algorithm, int format = MSG_FMT_PKCS7) : QLInterface(hand, algorithm, format) {}

    template <typename Result>
    Result put(Result (QLInterface::*operation)(const char*, const int&), std::string_view bytes) {
        // The length travels with the pointer, so zero bytes inside the data are kept and no
        // terminator is needed.
        return (this->*operation)(bytes.data(), static_cast<int>(bytes.size()));
    }

    /// Empty when the operation fails.
    std::string get(uint32_t (QLInterface::*operation)(char*&, int&)) {
        char* data = nullptr;
        int length = 0;
        return (this->*operation)(data, length) == 0 ? std::string(data, static_cast<size_t>(length)) : "";
    }

    /// From hashing the document to signing; the first code that is not 0.
    uint32_t sign(std::string_view content = kContent) {
        // The document is hashed before the certificate is requested, because an event certificate
        // is bound to that hash. The content signed afterwards is the longer one.
        put(&Engine::hash_data, kDocument);
        const uint32_t code = accquire_der_cert();
        return code != 0 ? code : put(&Engine::sign_hash, content);
    }

    uint32_t verify(std::string_view value, std::string_view content = kContent) {
        // The content has to be set first, as verify_sign_value receives only the signature value.
        put(&Engine::set_hash_value, content);
        return put(&Engine::verify_sign_value, value);
    }
};

/// What the `openssl` program prints; a failure fails the test.
inline std::string openssl(std::vector<std::string> arguments, ByteView input = {}) {
    // The program name goes in front, which makes arguments[1] the subcommand shown in a failure
    // message.
    arguments.insert(arguments.begin(), "openssl");
    const support::Finished result = support::run(arguments, input);
    EXPECT_EQ(result.status, 0) << arguments[1] << ": " << result.errors;
    return result.output;
}
