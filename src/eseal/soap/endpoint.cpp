/*
 * Turns a URL into an origin and a target, and sends one POST to them per call. Parsing escapes
 * the text first, then splits it and accepts the origin only if it fits a strict pattern, so that
 * posting can use both parts as they stand. Posting makes a client for each call and gives an
 * empty result for every kind of failure.
 */
#include "endpoint.h"

#include <httplib.h>

#include <regex>

#include "platform/descriptor.h"
#include "platform/text.h"

namespace KptrWebServiceService {
namespace {

constexpr size_t kMaxUrlSize = 2083;
constexpr size_t kMaxReplySize = 256 * 1024;

// Leaves a percent sign alone, so that a URL which is already escaped is not escaped twice. A
// space becomes %20.
std::string escaped(std::string_view url) {
    constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
    std::string result;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = byte > ' ' && byte < 0x7F && kUnsafe.find(c) == std::string_view::npos;
        result += plain ? std::string(1, c) : platform::formatted("%%%02X", byte);
    }
    return result;
}

}  // namespace

std::optional<Endpoint> Endpoint::parse(std::string_view url) {
    const std::string text = escaped(platform::trimmed(url.substr(0, url.find('#'))));
    const size_t scheme_end = text.find("://");
    if (text.size() > kMaxUrlSize || scheme_end == std::string::npos)
        return std::nullopt;
    const size_t origin_end = std::min(text.size(), text.find_first_of("/?", scheme_end + 3));
    Endpoint endpoint{platform::ascii_lower(text.substr(0, origin_end)), text.substr(origin_end)};
    if (!endpoint.target.starts_with('/'))
        endpoint.target.insert(0, "/");

    const std::regex origin_form(R"(https?://([a-z0-9._-]{1,253}|\[[0-9a-f:]{2,45}\])(:([0-9]{1,5}))?)");
    std::smatch parts;
    // The pattern lets at most five digits through, so stoi cannot overflow: 65535 passes, 65536
    // does not. Without the test for a match, stoi would throw on an absent port.
    if (!std::regex_match(endpoint.origin, parts, origin_form) ||
        (parts[3].matched && std::stoi(parts[3]) > UINT16_MAX))
        return std::nullopt;
    return endpoint;
}

std::optional<std::string> Endpoint::post(const std::string& envelope, std::chrono::seconds timeout) const {
    httplib::Client client(origin);
    client.set_url_encode(false);
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);

    httplib::Request request;
    request.method = "POST";
    request.path = target;
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"\""}, {"Accept", "text/xml"}};
    request.body = envelope;

    std::string reply;
    const platform::Deadline deadline(timeout);
    // The timeouts above bound single waits, while the deadline covers the request as a whole and
    // is checked as each piece arrives. Returning false cancels the request, which then counts as
    // failed.
    request.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
        reply.append(data, size);
        return reply.size() <= kMaxReplySize && !deadline.passed();
    };
    const httplib::Result result = client.send(request);
    return result && result->status == 200 ? std::optional(reply) : std::nullopt;
}

}  // namespace KptrWebServiceService
