#include <iostream>
#include <thread>

#include "connection.h"
#include "platform/socket.h"
#include "sim/options.h"

namespace {

constexpr char kUsage[] = R"(A verification server on 127.0.0.1, for trying and testing.

verification_server AUTHORITY
    AUTHORITY is a folder made by "provision authority". Submitted documents go into its "submissions".
    --port N            without it, any free one
    --client-ini FILE   writes a QuillorClient.ini that names this server
    --clock-offset S    makes its clock S seconds fast
    --script TEXT       what the next requests of a command get, such as "3202:301000402,0;2101:stall":
                        a status (0 to be served), stall, close, truncate, huge or garble
)";

[[noreturn]] void run(const sim::Options& options) {
    const auto wanted_port = checked_cast<uint16_t>(options.number("port", 0));
    if (options.words().size() != 1 || !wanted_port)
        throw std::invalid_argument("wrong arguments");
    const sim::Service service(options.words().front(), options.number("clock-offset", 0));
    sim::Script script(options.text("script"));

    const platform::Descriptor listener = platform::listen_on_loopback(*wanted_port);
    sim::require(static_cast<bool>(listener), "the port is taken");
    const std::string port = std::to_string(platform::local_port(listener));
    if (options.has("client-ini")) {
        sim::save(options.text("client-ini"),
                  "[QuillorClient]\nSVSApplicationName=InkDesk\nServerHost=tcp://127.0.0.1:" + port + '\n');
    }
    std::cout << "listening on port " << port << std::endl;

    for (;;) {
        if (platform::Descriptor socket = platform::accept_connection(listener, platform::Deadline::never()))
            std::thread(sim::serve_connection, std::move(socket), std::cref(service), std::ref(script)).detach();
    }
}

}  // namespace

int main(int argc, char** argv) {
    return sim::run_tool(argc, argv, {"port", "client-ini", "clock-offset", "script"}, kUsage, run);
}
