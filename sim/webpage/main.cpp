// A web site on a loopback address for trying the bridge: serves the files of the given folders, the first folder
// that has a file winning, and announces its port. The address is 127.0.0.1 unless one is given before the port.
//
//   webpage_server [ADDRESS:]PORT FOLDER...      webpage_server [::1]:8481 docs/web-example

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace {

const char* content_type(const fs::path& file) {
    const std::string extension = file.extension().native();
    if (extension == ".html")
        return "text/html; charset=utf-8";
    if (extension == ".js")
        return "text/javascript; charset=utf-8";
    if (extension == ".pdf")
        return "application/pdf";
    return "application/octet-stream";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: webpage_server [ADDRESS:]PORT FOLDER...\n";
        return 2;
    }
    const std::vector<fs::path> folders(argv + 2, argv + argc);
    httplib::Server server;
    server.Get(R"(/([A-Za-z0-9_.\-]*))", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1].str().empty() ? "index.html" : request.matches[1].str();
        for (const fs::path& folder : folders) {
            std::ifstream file(folder / name, std::ios::binary);
            if (file) {
                const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                response.set_content(body, content_type(name));
                return;
            }
        }
        response.status = 404;
    });
    const std::string given = argv[1];
    const size_t colon = given.rfind(':');
    std::string address = colon == std::string::npos ? "127.0.0.1" : given.substr(0, colon);
    if (address.starts_with('[') && address.ends_with(']'))
        address = address.substr(1, address.size() - 2);
    const int wanted = std::stoi(colon == std::string::npos ? given : given.substr(colon + 1));
    const int port = wanted == 0 ? server.bind_to_any_port(address) : wanted;
    if (port <= 0 || (wanted != 0 && !server.bind_to_port(address, wanted))) {
        std::cerr << "webpage_server: port " << wanted << " of " << address << " is taken\n";
        return 1;
    }
    std::cout << "listening on port " << port << std::endl;
    server.listen_after_bind();
}
