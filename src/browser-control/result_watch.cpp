#include "result_watch.h"

#include <unistd.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kTimedStep = 500ms;
constexpr auto kReaderStep = 500ms;
constexpr int kReaderTries = 80;
/// How often a running reader is asked after, so that waiting for it costs nothing.
constexpr auto kReaderPoll = 200ms;
constexpr auto kFileStep = 100ms;
constexpr int kFileTries = 20;

}  // namespace

bool find_result_file(const platform::Path& path) {
    return !path.empty() && access(path.c_str(), R_OK | W_OK) == 0;
}

ResultWatch::ResultWatch(WatchOrder order, ReaderProbe reader, Report report)
    : m_order(std::move(order)), m_reader(std::move(reader)), m_report(std::move(report)) {
    m_thread = std::thread(&ResultWatch::run, this);
}

ResultWatch::~ResultWatch() {
    stop();
    m_thread.join();
}

void ResultWatch::stop() {
    const std::lock_guard lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
}

bool ResultWatch::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [&] { return m_stop.load(); });
}

bool find_result_of(const platform::Path& path, const std::string& doc_id, result_claim::Owner owner) {
    if (!find_result_file(path) || !result_claim::is_for(path, owner))
        return false;
    const auto text = platform::read_file(path);
    if (const auto found = text ? result_claim::doc_id_of(*text) : std::nullopt;
        found && !doc_id.empty() && *found != doc_id) {
        QZ_LOG(kWarn) << "result file belongs to another document";
        return false;
    }
    return true;
}

bool ResultWatch::found() const {
    return find_result_of(m_order.result_file, m_order.doc_id, m_order.owner);
}

void ResultWatch::deliver() {
    const auto text = result_claim::take(m_order.result_file, m_order.owner);
    if (!text) {
        QZ_LOG(kError) << "result file cannot be read";
        return m_report(std::nullopt);
    }
    QZ_LOG(kInfo) << "find result file";
    m_report(std::string(as_text(*text)));
}

void ResultWatch::give_up() {
    // What another request's reader left is not ours to delete; no result of ours comes any more.
    result_claim::take(m_order.result_file, m_order.owner);
    result_claim::stop_waiting(m_order.owner);
    QZ_LOG(kInfo) << "find result timeout";
    m_report(std::nullopt);
}

void ResultWatch::run() {
    QZ_LOG(kInfo) << "ThreadFindResult start, timeout = " << m_order.timeout_ms;
    if (m_order.timeout_ms > 0) {
        for (auto elapsed = 0ms; !found(); elapsed += kTimedStep) {
            if (elapsed >= std::chrono::milliseconds(m_order.timeout_ms)) {
                give_up();
                QZ_LOG(kInfo) << "kill inkdesk begin...";
                m_reader.end();
                QZ_LOG(kInfo) << "kill inkdesk end";
                return;
            }
            if (!pause(kTimedStep))
                return;
        }
        return deliver();
    }

    const auto file_appears = [&](int tries, std::chrono::milliseconds step) {
        for (int i = 0; i < tries; ++i) {
            if (!pause(step))
                return std::optional<bool>();
            if (found())
                return std::optional<bool>(true);
        }
        return std::optional<bool>(false);
    };
    const auto finish = [&](std::optional<bool> appeared) {
        if (appeared)
            *appeared ? deliver() : give_up();
    };
    if (found())
        return deliver();
    if (m_order.server_signing)
        return finish(file_appears(kReaderTries, kReaderStep));
    bool reader = m_reader.running();
    for (int i = 0; !reader && i < kReaderTries; ++i) {
        if (!pause(kReaderStep))
            return;
        // A reader that signs at once may come and go between two looks, leaving only its result.
        if (found())
            return deliver();
        reader = m_reader.running();
    }
    if (!reader)
        return give_up();
    while (m_reader.running())
        if (!pause(kReaderPoll))
            return;
    finish(file_appears(kFileTries, kFileStep));
}
