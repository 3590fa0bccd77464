#include <httplib.h>

#include <iostream>
#include <mutex>

#include "seal_registry.h"
#include "sim/authority.h"
#include "sim/options.h"

namespace {

constexpr char kUsage[] = R"(A seal-management service for trying and testing.

seal_server FOLDER [--port PORT] [--namespace URI]

It listens on 127.0.0.1, prints "listening on URL", and then one line for each call. It reads FOLDER for every call:
    seals/ID         the seal's state (2 is valid), and on a second line since when; other seals are unknown
    containers/NAME  the answer to CertValidity, in place of 1
    time             what to give as the present time
    fault            status, soap-fault, truncate, stall, nil, or refuse (to take a renewed certificate)
It writes sealings.log and, for a renewed certificate, certificates/ID.
)";

constexpr char kPath[] = "/kptr/services/KptrWS";
constexpr char kContentType[] = "text/xml; charset=utf-8";

void check_headers(const httplib::Request& request) {
    if (request.get_header_value("Content-Type") != kContentType || request.get_header_value("SOAPAction") != "\"\"" ||
        request.get_header_value("Accept") != "text/xml")
        throw std::invalid_argument("wrong headers");
}

void print(const sim::Call& call) {
    std::cout << call.operation;
    for (const auto& [name, value] : call.arguments)
        std::cout << ' ' << name << '=' << value.value_or("(nil)");
    std::cout << std::endl;
}

std::string answer(const sim::SealRegistry& registry, const httplib::Request& request, const std::string& uri) {
    static std::mutex one_at_a_time;
    const std::lock_guard lock(one_at_a_time);
    check_headers(request);
    const sim::Call call = sim::read_call(request.body, uri);
    print(call);
    return registry.answer(call);
}

void spoil(const sim::SealRegistry& registry, httplib::Response& response) {
    const auto fault = registry.line_of("fault");
    if (fault == "status")
        response.status = 503;
    else if (fault == "soap-fault")
        response.body = sim::fault_reply("told to fail");
    else if (fault == "truncate")
        response.body.resize(response.body.rfind("</soapenv:Body>"));
    while (registry.line_of("fault") == "stall")
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void serve(const sim::Options& options) {
    if (options.words().size() != 1)
        throw std::invalid_argument("which folder?");
    const sim::SealRegistry registry(options.words()[0]);
    const std::string uri = options.text("namespace", "urn:KptrWS");

    httplib::Server server;
    server.Post(kPath, [&](const httplib::Request& request, httplib::Response& response) {
        try {
            response.set_content(answer(registry, request, uri), kContentType);
            spoil(registry, response);
        } catch (const std::exception& error) {
            std::cerr << "seal_server: " << error.what() << '\n';
            response.status = 500;
            response.set_content(sim::fault_reply(error.what()), kContentType);
        }
    });

    int port = static_cast<int>(options.number("port", 0));
    if (port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        port = -1;
    sim::require(port > 0, "cannot listen on that port");
    std::cout << "listening on http://127.0.0.1:" << port << kPath << std::endl;
    server.listen_after_bind();
}

}  // namespace

int main(int argc, char** argv) {
    return sim::run_tool(argc, argv, {"port", "namespace"}, kUsage, serve);
}
