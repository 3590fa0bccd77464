#include "session.h"

#include <array>
#include <cstring>

#include "platform/text.h"

namespace zrq {
namespace {

constexpr size_t kPinCapacity = 256;

}  // namespace

void Session::set_prompt(PinPrompt prompt, void* context) {
    m_prompt = prompt;
    m_prompt_context = context;
}

Code Session::login(const std::string& container, ByteView pin) {
    m_unlocked.erase(container);
    const auto key = KeyFolder::with_container(container);
    if (!key)
        return kNoSuchKey;
    auto unlocked = key->unlock(pin);
    if (unlocked)
        m_unlocked[container] = std::move(unlocked.value);
    return unlocked.code;
}

Result<EVP_PKEY*> Session::signing_key(const std::string& container) {
    const auto key = KeyFolder::with_container(container);
    // A login ends when the key is pulled out, locked from elsewhere, or given another key pair.
    const auto login = m_unlocked.find(container);
    if (login != m_unlocked.end() &&
        (!key || key->tries_left() == 0 || X509_check_private_key(key->certificate(), login->second.get()) != 1))
        m_unlocked.erase(login);
    if (!key)
        return kNoSuchKey;
    if (const Code code = m_unlocked.contains(container) ? kOk : login_by_prompt(*key); code != kOk)
        return code;
    return m_unlocked.at(container).get();
}

Code Session::login_by_prompt(const KeyFolder& key) {
    const std::string user = platform::to_gbk(key.user_name());
    for (bool rejected = false; key.tries_left() > 0; rejected = true) {
        std::array<char, kPinCapacity> pin{};
        const bool given = m_prompt && m_prompt(m_prompt_context, user.c_str(), key.tries_left(), rejected, pin.data(),
                                                pin.size()) == 0;
        const Code code = given ? login(key.container(), std::string_view(pin.data(), strnlen(pin.data(), pin.size())))
                                : kNotLoggedIn;
        wipe(pin.data(), pin.size());
        if (code != kWrongPin)
            return code;
    }
    return kLocked;
}

}  // namespace zrq
