#include "pdf_library.h"

namespace {

/// For decoded pictures and fonts. Once it is full, memory stays level however far a document is scrolled.
constexpr size_t kStoreBytes = 48 << 20;

std::recursive_mutex library_mutex;

fz_context* make_context() {
    fz_context* context = fz_new_context(nullptr, nullptr, kStoreBytes);
    if (!context)
        throw std::bad_alloc();
    // Everyday files draw many complaints, and the library repairs what it can.
    fz_set_error_callback(context, nullptr, nullptr);
    fz_set_warning_callback(context, nullptr, nullptr);
    return context;
}

}  // namespace

PdfLibraryLock::PdfLibraryLock() : m_lock(library_mutex) {}

namespace pdf_library {

fz_context* context() {
    static fz_context* const shared = make_context();
    return shared;
}

bool attempt(const std::function<void(fz_context*)>& calls) {
    const PdfLibraryLock lock;
    fz_try(context()) {
        calls(context());
    }
    fz_catch(context()) {
        return false;  // NOLINT(readability-simplify-boolean-expr): fz_try and fz_catch are macros, not one if
    }
    return true;
}

}  // namespace pdf_library
