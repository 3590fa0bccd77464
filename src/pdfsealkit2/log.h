#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

/// Writing to "PdfSealCore.log", from any thread. Texts are given in UTF-8. Without an open log nothing happens.
namespace pdfseal {

enum class LogTag { kFatal, kError, kWarn, kInfo, kSuccess, kDebug };

/// As a default argument, the place of the call.
struct Where {
    Where(const char* source_file = __builtin_FILE(), int source_line = __builtin_LINE())
        : file(source_file), line(source_line) {}

    const char* file;
    int line;
};

using LogValue = std::variant<int64_t, std::string_view>;

bool is_logged(LogTag tag);
void writeMessage(LogTag tag, std::string_view message, Where where = {});
/// Writes "message,name=value".
void writeValue(LogTag tag, std::string_view message, std::string_view name, const LogValue& value, Where where = {});

/// Log an error and give false, for `return refused("why")`.
bool refused(std::string_view message, Where where = {});
bool refused(std::string_view message, std::string_view name, const LogValue& value, Where where = {});

/// What the summary at the end of the log counts.
enum class Tally { kSignedTotal, kSignedOk, kVerifiedTotal, kVerifiedOk };
void count_in_log(Tally tally);

/// Logs the entry to an operation, and the exit with the time taken.
class PDFSigTraceScope {
public:
    explicit PDFSigTraceScope(std::string_view function, Where where = {});
    PDFSigTraceScope(const PDFSigTraceScope&) = delete;
    PDFSigTraceScope& operator=(const PDFSigTraceScope&) = delete;
    ~PDFSigTraceScope();

private:
    void writeTrace(bool entering) const;

    std::string m_place;  ///< empty when traces are not logged
    std::chrono::milliseconds m_start{};
};

}  // namespace pdfseal
