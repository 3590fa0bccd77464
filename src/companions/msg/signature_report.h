#pragma once

#include <optional>
#include <string>

/// The text of a message box, in the pieces of a report on one signature. A marker counts only at the start of a
/// line: a signer's name comes from a certificate, and may hold any of them.
struct SignatureReport {
    explicit SignatureReport(const std::string& text);

    /// All before the marker "Json:", and all after it.
    std::string display_text;
    std::string json;

    struct Lines {
        std::string message;
        std::string signer;
        std::string time;
    };
    /// Nothing, with a log line, when the signer or the time is missing.
    std::optional<Lines> lines() const;
};
