#pragma once

#include <map>

#include "key_folder.h"

namespace zrq {

/// What lies behind a handle: the keys that it is logged in to.
class Session {
public:
    void set_prompt(PinPrompt prompt, void* context);

    Code login(const std::string& container, ByteView pin);

    /// The private key of the container, after asking for its PIN if need be. It stays the session's.
    Result<EVP_PKEY*> signing_key(const std::string& container);

private:
    Code login_by_prompt(const KeyFolder& key);

    PinPrompt m_prompt = nullptr;
    void* m_prompt_context = nullptr;
    std::map<std::string, crypto::Key> m_unlocked;  ///< by container
};

}  // namespace zrq
