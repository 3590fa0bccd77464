#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace KptrWebServiceService {

/// Where the service listens.
struct Endpoint {
    /// "http://host:port"
    std::string origin;
    /// The path with its query, escaped.
    std::string target;

    /// Escapes the URL as a browser would. Nothing unless it is an http or https URL of at most 2083 characters.
    static std::optional<Endpoint> parse(std::string_view url);

    /// The body of the answer to one POST. Nothing for an error status, and for an answer that is late or oversized.
    std::optional<std::string> post(const std::string& envelope, std::chrono::seconds timeout) const;
};

}  // namespace KptrWebServiceService
