#pragma once

#include <optional>
#include <string>
#include <vector>

/// The server's side of the SOAP messages. It is strict, so that it finds fault with a client that strays.
namespace sim {

struct Call {
    struct Argument {
        std::string name;
        std::optional<std::string> value;
    };

    std::string operation;
    std::vector<Argument> arguments;

    /// The values, with nil as empty. Throws std::invalid_argument unless the arguments have exactly these names.
    std::vector<std::string> expect(const std::vector<std::string>& names) const;
};

/// Throws std::invalid_argument for anything but one operation of this namespace.
Call read_call(const std::string& envelope, const std::string& service_namespace);

std::string string_reply(const std::string& operation, const std::optional<std::string>& value);
std::string state_reply(const std::optional<std::string>& state, const std::optional<std::string>& state_time,
                        const std::string& time);
std::string fault_reply(const std::string& reason);

}  // namespace sim
