#include "crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <csignal>

#include "common/app_folders.h"
#include "common/version.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kDeepestBacktrace = 64;

// A signal handler may not allocate, so all that it needs is made beforehand.
std::array<char, PATH_MAX> g_report_path{};
std::array<struct sigaction, NSIG> g_previous_actions{};
std::array<char, 256 * 1024> g_spare_stack;

void put(int file, std::string_view text) {
    [[maybe_unused]] const ssize_t written = write(file, text.data(), text.size());
}

void put_number(int file, uint32_t number, int base, size_t width) {
    std::array<char, 16> digits{};
    const size_t length = std::to_chars(digits.begin(), digits.end(), number, base).ptr - digits.begin();
    for (size_t i = length; i < width; ++i)
        put(file, "0");
    put(file, {digits.data(), length});
}

void on_fatal_signal(int number, siginfo_t* info, void*) {
    crash_dump(info->si_code, number);
    sigaction(number, &g_previous_actions[number], nullptr);
    // A fault happens again on return. A signal that was sent has to be sent again.
    if (info->si_code <= 0)
        raise(number);
}

}  // namespace

void install_crash_filter() {
    (get_log_folder({}) / "InkDesk_CrashDump.dmp").native().copy(g_report_path.data(), g_report_path.size() - 1);
    // The first backtrace loads a library.
    void* frame = nullptr;
    backtrace(&frame, 1);

    // For a stack overflow. A sanitizer brings a spare stack of its own.
    if (stack_t present{}; sigaltstack(nullptr, &present) == 0 && (present.ss_flags & SS_DISABLE)) {
        const stack_t spare{.ss_sp = g_spare_stack.data(), .ss_size = g_spare_stack.size()};
        sigaltstack(&spare, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const int number : kFatalSignals)
        sigaction(number, &action, &g_previous_actions[number]);
}

void crash_dump(uint32_t code, int signal_number) {
    unlink(g_report_path.data());
    const int file = open(g_report_path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0)
        return;
    put(file, "InkDesk ");
    put(file, get_file_version_text());
    put(file, "\ncode: 0x");
    put_number(file, code, 16, 8);
    put(file, "\nsignal: ");
    put_number(file, signal_number, 10, 1);
    put(file, "\nbacktrace:\n");
    std::array<void*, kDeepestBacktrace> frames{};
    backtrace_symbols_fd(frames.data(), backtrace(frames.data(), kDeepestBacktrace), file);
    close(file);
}
