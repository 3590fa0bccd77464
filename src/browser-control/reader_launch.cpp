#include "reader_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "common/log.h"
#include "common/reader_instance.h"
#include "control_codes.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace {

constexpr char kReaderName[] = "InkDesk";
constexpr char kFileSwitch[] = "-ini";
/// Longer than a later start waits for the running reader to take its command line, and ends a reader that does not.
constexpr auto kHandOffPatience = std::chrono::seconds(15);

void end_process(pid_t pid) {
    if (kill(pid, SIGKILL) == 0)
        QZ_LOG(kWarn) << "There already has a inkdesk process, kill it!";
    else
        QZ_LOG(kError) << "There already has a inkdesk process, but kill it failed, handle = " << pid;
}

}  // namespace

bool is_openable_pdf(const platform::Path& path) {
    struct stat status {};
    return path.is_absolute() && platform::ascii_lower(path.extension().native()) == ".pdf" &&
           lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

ReaderLaunch::~ReaderLaunch() {
    if (m_child)
        m_child->detach();
}

int32_t ReaderLaunch::start(const platform::Path& pdf, const std::string& parameters,
                            const platform::Path& exchange_folder) {
    const platform::Path reader = platform::program_folder() / kReaderName;
    QZ_LOG(kInfo) << "open_inkdesk path = " << reader;
    if (!platform::file_exists(reader)) {
        QZ_LOG(kError) << "no find mhq file= " << reader;
        return mhq_code::kReaderMissing;
    }
    if (parameters.empty()) {
        QZ_LOG(kError) << "open_inkdesk Input json is empty.";
        return mhq_code::kLaunchParametersEmpty;
    }
    const auto file = platform::create_unique_file(exchange_folder, "vemo_mhq_request", ".ini", parameters);
    if (!file) {
        QZ_LOG(kError) << "open_inkdesk cannot write the parameters in " << exchange_folder;
        return mhq_code::kReaderNotStarted;
    }
    platform::ScopedPath unused_file(*file);
    auto child = platform::Process::start({{reader.native(), pdf.native(), kFileSwitch, file->native()}});
    if (!child) {
        QZ_LOG(kError) << "open_inkdesk CreateProcess failed";
        return mhq_code::kReaderNotStarted;
    }
    // The reader deletes the file once it has read it.
    unused_file.release();
    const std::lock_guard lock(m_mutex);
    if (m_child)
        m_child->detach();
    m_child = std::move(child);
    QZ_LOG(kInfo) << "open mhq ok";
    return mhq_code::kOk;
}

bool ReaderLaunch::reader_running() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_child && m_child->running())
            return true;
    }
    return running_reader().has_value();
}

void ReaderLaunch::end_serving_reader() {
    const std::lock_guard lock(m_mutex);
    if (!m_child)
        return;
    if (m_child->running()) {
        const auto reader = running_reader();
        if (!reader || *reader == m_child->pid()) {
            end_process(m_child->pid());
            return;
        }
        // Another process is the reader, so ours is handing the request to it. Ended now, it may have handed it over
        // or not; once it ends by itself, its status tells.
        if (!m_child->wait(kHandOffPatience)) {
            end_process(m_child->pid());
            return;
        }
    }
    // Ours has handed the request over and ended.
    if (m_child->wait(std::chrono::seconds(0)) == EXIT_SUCCESS)
        if (const auto reader = running_reader())
            end_process(*reader);
}
