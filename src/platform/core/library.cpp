#include "platform/library.h"

#include <dlfcn.h>

#include "platform/folders.h"

namespace platform {

Library Library::named(std::string_view name) {
    return at("lib" + std::string(name) + ".so");
}

Library Library::at(const Path& path) {
    Library library;
    const Path file = program_folder() / path;
    if (!file.is_absolute())
        library.m_error = "the program folder is unknown";
    else if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
        library.m_handle.reset(handle, dlclose);
    else
        library.m_error = dlerror();
    return library;
}

void* Library::symbol(const char* name) const {
    return m_handle ? dlsym(m_handle.get(), name) : nullptr;
}

}  // namespace platform
