#pragma once

#include <memory>
#include <string>

#include "platform/file.h"

namespace platform {

/// A shared library loaded at run time. Its symbols stay private to it, and its code stays in memory after the last
/// object has gone, so that threads and exit handlers it has left behind can finish.
class Library {
public:
    Library() = default;

    /// lib<name>.so in the program folder; never from a search path.
    static Library named(std::string_view name);

    /// A configured file. A relative path counts from the program folder.
    static Library at(const Path& path);

    explicit operator bool() const { return m_handle != nullptr; }

    /// Why loading failed.
    const std::string& error() const { return m_error; }

    /// Null when the library or the function is missing: `library.function<decltype(TBInit)>("TBInit")`.
    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

    /// Sets `pointer` and says whether the function was found.
    template <typename Function>
    bool bind(Function*& pointer, const char* name) const {
        pointer = function<Function>(name);
        return pointer != nullptr;
    }

private:
    void* symbol(const char* name) const;

    std::shared_ptr<void> m_handle;
    std::string m_error;
};

}  // namespace platform
