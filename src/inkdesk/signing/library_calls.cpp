#include "library_calls.h"

#include "platform/text.h"

namespace {

void log_error(std::string_view what, const std::string& detail, const char* file, int line) {
    if (const QZLog* log = QZLog::current(); log && log->is_enabled(LogLevel::kError))
        log->begin_line(LogLevel::kError, file, line) << what << detail;
}

std::string message_of(unsigned code) {
    std::array<char, 256> message{};
    int length = message.size() - 1;
    return PDFSigError::getErrorMsg(code, message.data(), &length) == 0 ? platform::from_gbk(message.data()) : "";
}

}  // namespace

bool failed(uint32_t code, std::string_view what, const char* file, int line) {
    if (code != 0)
        log_error(what, num_to_str(code, 8, 16), file, line);
    return code != 0;
}

bool pdf_failed(unsigned code, std::string_view what, const char* file, int line) {
    if (code != 0)
        log_error(what, std::to_string(code) + " (" + message_of(code) + ")", file, line);
    return code != 0;
}

uint32_t fetch(QLInterface& engine, uint32_t (QLInterface::*operation)(char*&, int&), Bytes& into) {
    char* data = nullptr;
    int length = 0;
    const uint32_t code = (engine.*operation)(data, length);
    if (code == 0)
        into.assign(data, data + length);
    return code;
}
