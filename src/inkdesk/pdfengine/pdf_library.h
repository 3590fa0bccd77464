#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <functional>
#include <memory>
#include <mutex>

/// The rendering library has one context for the whole process. Hold this around every use of it; its owner may
/// take it again.
class PdfLibraryLock {
public:
    PdfLibraryLock();

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

namespace pdf_library {

fz_context* context();

/// Runs calls into the library; false when one of them fails. A failure leaves by longjmp, so `calls` must have no
/// local with a destructor: it stores what it makes in an `Owned` of its caller.
bool attempt(const std::function<void(fz_context*)>& calls);

template <auto drop>
struct Dropper {
    template <typename T>
    void operator()(T* object) const {
        const PdfLibraryLock lock;
        drop(context(), object);
    }
};

template <typename T, auto drop>
using Owned = std::unique_ptr<T, Dropper<drop>>;

}  // namespace pdf_library
