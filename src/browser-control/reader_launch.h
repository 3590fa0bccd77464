#pragma once

#include <mutex>
#include <optional>

#include "platform/file.h"
#include "platform/process.h"

/// Starts InkDesk for one request and knows which reader serves it: the process that it started, or, when that one
/// handed the request to the user's running reader and ended, that reader.
class ReaderLaunch {
public:
    ReaderLaunch() = default;
    ReaderLaunch(const ReaderLaunch&) = delete;
    ReaderLaunch& operator=(const ReaderLaunch&) = delete;
    /// The reader lives on without us.
    ~ReaderLaunch();

    /// `parameters` is the Base64 parameter JSON. It reaches the reader in a 0600 file, so that no other user sees
    /// it in the process list. 0, kReaderMissing or kReaderNotStarted.
    int32_t start(const platform::Path& pdf, const std::string& parameters, const platform::Path& exchange_folder);

    /// Whether a reader runs that may serve the last request: the process started for it, until it has handed the
    /// request over, or the user's reader.
    bool reader_running();

    /// Ends the reader that serves the last request, and no other process.
    void end_serving_reader();

private:
    std::mutex m_mutex;
    std::optional<platform::Process> m_child;
};

/// Whether a page may have the path opened: an existing PDF file named by its absolute path, not through a link.
/// Anything else, a switch such as "/uninst" or a web address among them, would have the reader do something else,
/// and a link would have it sign, or send to the server, whatever file the link was pointed at.
bool is_openable_pdf(const platform::Path& path);
