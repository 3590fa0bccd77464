// The reader's start-up: settings, log, single instance, frame, event loop.

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>

#include "common/app_folders.h"
#include "common/log.h"
#include "common/reader_instance.h"
#include "crash_dump.h"
#include "locator/global_params.h"
#include "main_frame.h"
#include "theme.h"
#include "user_state.h"

namespace {

// These codes go into the crash report and onto stderr; the process itself exits with
// EXIT_FAILURE.
constexpr uint32_t kNoSettings = 0x02020002;
constexpr uint32_t kNoLogFolder = 0x02020003;

/// The arguments are ours alone: a web page chooses them, and must not be able to give Qt options.
class ReaderApplication {
public:
    ReaderApplication() { apply_theme(m_application); }

private:
    // QApplication keeps referring to the count and the argument array, so they live beside it and
    // are declared before it, as members are built in that order.
    int m_count = 1;
    char m_name[8] = "InkDesk";
    char* m_arguments[2] = {m_name, nullptr};
    QApplication m_application{m_count, m_arguments};
};

// Works before there is a log or a QApplication, but needs install_crash_filter to have run, since
// that sets the report's path.
int fail_start_up(uint32_t code, const std::string& reason) {
    crash_dump(code, 0);
    std::fprintf(stderr, "InkDesk: %s (0x%08X)\n", reason.c_str(), code);
    return EXIT_FAILURE;
}

std::string get_os_info() {
    return QString("%1, %2 (build %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QSysInfo::kernelVersion())
        .toStdString();
}

void prepare_keyword_locator() {
    if (const int code = create_global_params(get_module_folder()); code != 0)
        QZ_LOG(kError) << "create_global_params failed, rv = " << code;
    else
        QZ_LOG(kOk) << "create_global_params success!";
    if (const int code = init_global_params(); code != 0)
        QZ_LOG(kError) << "init_global_params failed, rv = " << code;
}

// Looks at the environment alone and connects to nothing. It is asked first because QApplication
// ends the process when it finds no usable platform.
bool has_display() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int run_reader(ReaderContext& context, const CommandLine& line) {
    // This comes before the display test, so a later start can hand its command line to the
    // running reader even without a display of its own.
    auto instance = ReaderInstance::claim_or_hand_over(line);
    if (!instance)
        return EXIT_SUCCESS;
    if (!has_display()) {
        std::fputs("InkDesk: there is no display\n", stderr);
        return EXIT_FAILURE;
    }
    record_start_day();

    // Built before the frame and destroyed after it, as widgets may exist only while there is a
    // QApplication.
    const ReaderApplication application;
    CMainFrame frame(context);
    frame.start(line);
    QSocketNotifier later_starts(instance->listener(), QSocketNotifier::Read);
    QObject::connect(&later_starts, &QSocketNotifier::activated, [&] {
        if (auto hand_off = instance->receive())
            frame.take_over(std::move(*hand_off));
    });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    install_crash_filter();
    ReaderContext context;
    if (get_module_folder().empty()) {
        const ReaderApplication application;
        context.messages.show_message_level4("没有找到程序运行目录，无法启动墨痕签主程序！");
        return EXIT_SUCCESS;
    }
    if (!context.config.load())
        return fail_start_up(kNoSettings, "AppConfig.ini is missing or empty in " + get_module_folder().native());
    // The log folder depends on CachePath, so the values have to be read before the log can be
    // opened.
    context.config.read_values();
    const platform::Path log_folder = get_log_folder(context.config.CachePath);
    if (log_folder.empty())
        return fail_start_up(kNoLogFolder, "the log folder cannot be made; check CachePath in AppConfig.ini");

    QZLog log;
    log.open(log_folder / "InkDesk.log");
    log.make_current();
    QZ_LOG(kInfo) << "start to log......";
    prepare_keyword_locator();
    QZ_LOG(kInfo) << "OS info : " << get_os_info();

    std::error_code no_folder;
    // With the error code, an unreadable current folder gives an empty path and no exception. The
    // program's name is skipped: argc 3 leaves two arguments, and argc 0 leaves none.
    const CommandLine line{std::filesystem::current_path(no_folder), {argv + std::min(argc, 1), argv + argc}};
    if (install_switches(line.arguments))
        return EXIT_SUCCESS;

    const int exit_code = run_reader(context, line);
    // Called when run_reader has returned, so the frame and the application are already gone.
    free_global_params();
    QZ_LOG(kInfo) << "Finish to log......";
    return exit_code;
}
