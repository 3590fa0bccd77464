#pragma once

#include <exception>

#include "PdfSealKit2.h"
#include "log.h"

namespace pdfseal {

using enum PDFSigError::Code;

/// Thrown deep inside the library. `guarded` turns it into the result of the exported call.
struct PDFError {
    unsigned code;
};

/// In UTF-8.
std::string getErrorText(unsigned code);

/// A log line that holds the code's text, after a tab, and the offending value if there is one.
void writeError(LogTag tag, unsigned code, Where where = {});
void writeErrorValue(LogTag tag, unsigned code, std::string_view name, const LogValue& value, Where where = {});

/// Logs the code's text, with the offending value if there is one, and gives the code back.
unsigned failure(unsigned code, Where where = {});
unsigned failure(unsigned code, std::string_view name, const LogValue& value, Where where = {});

[[noreturn]] void throwPDFError(unsigned code, Where where = {});

/// The code that `work` returns, or the one that stands for what it throws.
template <typename Work>
unsigned guarded(Work work, unsigned code_for_anything_else = kUnknown, Where where = {}) {
    try {
        return work();
    } catch (const PDFError& error) {
        return failure(error.code, where);
    } catch (const std::exception& error) {
        return failure(kStandardException, "e.what()", error.what(), where);
    } catch (...) {
        return failure(code_for_anything_else, where);
    }
}

}  // namespace pdfseal
