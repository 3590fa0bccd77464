#include "pins.h"

#include <map>
#include <mutex>
#include <tuple>

#include "apdu.h"
#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "torvex.h"

namespace token::pins {
namespace {

using Key = std::tuple<std::string, uint16_t, uint8_t>;

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<Key, SecretBytes>& registry() {
    static std::map<Key, SecretBytes> forms;
    return forms;
}

}  // namespace

SecretBytes pinForm(ByteView pin) {
    Bytes digest = crypto::digest(crypto::Hash::kMd5, pin);
    for (uint8_t& byte : digest)
        if (byte == 0xFF)
            byte = 0xFE;
    return SecretBytes(std::move(digest));
}

SecretBytes proof(AbstractDev& device, ByteView forms) {
    const Bytes challenge = tokenRandom(device, kChallengeSize);
    if (challenge.size() != kChallengeSize)
        return {};
    Bytes padded(forms.size() / 8 * 8 + 8, 0);  // room for the padding, so that nothing is moved
    std::ranges::copy(forms, padded.begin());
    if (forms.size() % 8 != 0)
        padded[forms.size()] = 0x80;
    else
        padded.resize(forms.size());
    auto enciphered = crypto::encrypt({crypto::Cipher::kDes, challenge, {}}, padded);
    wipe(padded.data(), padded.size());
    return enciphered ? SecretBytes(std::move(*enciphered)) : SecretBytes();
}

void remember(const std::string& device, uint16_t app, uint8_t reference, SecretBytes form) {
    const std::scoped_lock lock(registry_mutex());
    registry()[{device, app, reference}] = std::move(form);
}

std::optional<SecretBytes> recall(const std::string& device, uint16_t app, uint8_t reference) {
    const std::scoped_lock lock(registry_mutex());
    const auto found = registry().find({device, app, reference});
    return found != registry().end() ? std::optional(found->second) : std::nullopt;
}

void forget(const std::string& device, uint16_t app, uint8_t reference) {
    const std::scoped_lock lock(registry_mutex());
    registry().erase({device, app, reference});
}

void forget_application(const std::string& device, uint16_t app) {
    forget(device, app, torvex::kUserPinReference);
    forget(device, app, torvex::kAdminPinReference);
}

}  // namespace token::pins
