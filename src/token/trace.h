#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/bytes.h"

/// The trace of every exported call and of every command exchange, in "gmtoken.txt" of the user's temporary folder.
/// A record is "[0x" thread id "]" and its text; the texts bring their own line ends. The file is never cut; a record
/// that cannot be written is dropped. Nothing secret reaches it: callers pass handles, addresses and lengths.
namespace token {

constexpr const char* kTraceFileName = "gmtoken.txt";

/// printf into an exactly sized text. The format is ours (UTF-8) and is written out as GBK; the arguments are the
/// caller's narrow texts and go as they are.
std::string LogString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text_of(const char* format, va_list arguments);

/// The label, then two lowercase digits a byte, then a line end. Only for bytes that are no secret.
std::string LogBinary(const char* label, ByteView bytes);

/// A pointer at its full width, for "0x%zx".
inline size_t address(const void* pointer) {
    return reinterpret_cast<size_t>(pointer);
}

/// One scope. With a name it writes "Enter NAME" now and "Exit NAME, return R" at its end, and the records inside
/// are indented by a tab for each enclosing named scope of the same thread.
class LogFunc {
public:
    explicit LogFunc(std::string name = {});
    LogFunc(const LogFunc&) = delete;
    LogFunc& operator=(const LogFunc&) = delete;
    ~LogFunc();

    /// The Exit line prints what the variable holds then.
    void show_result(const uint32_t* result) { m_result = result; }

    void message(const std::string& record) const;
    void message(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    std::string m_name;
    bool m_entered = false;
    const uint32_t* m_result = nullptr;
};

/// A record outside any export: from the transports, the monitor and the locks.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace token
