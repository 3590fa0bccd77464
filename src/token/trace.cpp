#include "trace.h"

#include <unistd.h>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/named_lock.h"
#include "platform/text.h"

namespace token {
namespace {

thread_local unsigned t_depth = 0;

std::string indentation() {
    return std::string(t_depth, '\t');
}

void write_record(const std::string& record) {
    const std::string line = LogString("[0x%x]", static_cast<unsigned>(gettid())) + record;
    const platform::NamedLock::Guard held{platform::NamedLock(kTraceFileName)};
    const platform::Descriptor file = platform::open_log_file(platform::temp_folder() / kTraceFileName);
    if (file)
        (void)platform::write_all(file.get(), line);
}

}  // namespace

std::string text_of(const char* format, va_list arguments) {
    const std::string narrow_format = platform::to_gbk(format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int size = vsnprintf(nullptr, 0, narrow_format.c_str(), measuring);
    va_end(measuring);
    if (size <= 0)
        return {};
    std::string result(static_cast<size_t>(size) + 1, '\0');
    vsnprintf(result.data(), result.size(), narrow_format.c_str(), arguments);
    result.resize(static_cast<size_t>(size));
    return result;
}

std::string LogString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string result = text_of(format, arguments);
    va_end(arguments);
    return result;
}

LogFunc::LogFunc(std::string name) : m_name(std::move(name)) {
    if (m_name.empty())
        return;
    write_record(indentation() + "Enter " + m_name + "\r\n");
    ++t_depth;
    m_entered = true;
}

LogFunc::~LogFunc() {
    if (m_name.empty())
        return;
    std::string line = indentation() + "Exit " + m_name;
    if (t_depth > 0)
        --t_depth;
    if (m_result)
        line += LogString(", return %x", *m_result);
    write_record(line + "\r\n");
}

void LogFunc::message(const std::string& record) const {
    write_record(m_entered ? indentation() + record : record);
}

void LogFunc::message(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    message(text_of(format, arguments));
    va_end(arguments);
}

std::string LogBinary(const char* label, ByteView bytes) {
    return platform::to_gbk(label) + to_hex(bytes, HexCase::kLower) + "\n";
}

void note(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_record(text_of(format, arguments));
    va_end(arguments);
}

}  // namespace token
