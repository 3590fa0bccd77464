// A web site on 127.0.0.1 for trying the bridge: serves the files of the given folders, the first folder that has
// a file winning, and announces its port.
//
//   webpage_server PORT FOLDER...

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
        std::cerr << "usage: webpage_server PORT FOLDER...\n";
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
    const int wanted = std::stoi(argv[1]);
    const int port = wanted == 0 ? server.bind_to_any_port("127.0.0.1") : wanted;
    if (port <= 0 || (wanted != 0 && !server.bind_to_port("127.0.0.1", wanted))) {
        std::cerr << "webpage_server: port " << wanted << " of 127.0.0.1 is taken\n";
        return 1;
    }
    std::cout << "listening on port " << port << std::endl;
    server.listen_after_bind();
}
