#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

/// SOAP 1.1 messages in rpc style, as far as the seal-management service needs them. Texts are UTF-8.
namespace KptrWebServiceService {

/// A string that may be nil.
using Text = std::optional<std::string>;

struct Parameter {
    const char* name;
    Text value;
};

std::string request_envelope(std::string_view service_namespace, std::string_view operation,
                             const std::vector<Parameter>& parameters);

/// What an operation returns: a string, or a structure of strings. Nil fields are left out.
struct ReturnValue {
    std::string text;
    std::map<std::string, std::string> fields;
};

/// Nothing for a fault, for a nil return, and for anything but a well-formed reply to this operation.
std::optional<ReturnValue> parse_reply(std::string_view envelope, std::string_view operation);

}  // namespace KptrWebServiceService
