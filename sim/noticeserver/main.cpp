/*
 * Runs a small HTTP server with one handler for POST and one for GET, both set up in serve. The
 * handlers hold the folder and the base address by reference; the address is filled in once the
 * port is bound and before listening starts, so no request sees it empty. The reply and fault
 * files are read again for each request, so a test can change them while the server runs. Each
 * event is printed with std::endl, which flushes it at once for a reader on a pipe.
 */
#include <httplib.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "sim/authority.h"
#include "sim/options.h"

namespace {

constexpr char kUsage[] = R"(A notice server for trying and testing the certificate tray.

notice_server FOLDER [--port PORT]

It listens on 127.0.0.1 and prints "listening on URL". A POST to any path is a request for notices; the server prints
"notices VERSION BYTES ENVSN", the HTTP version, the size of the body and the serial in it, and answers with
FOLDER/reply.xml, in which "{base}" stands for the server's own address. A GET of /page/NAME gives a small page and
prints "page PATH?QUERY"; /page/links has two links that open new windows, to the web and to a local file; /page/long reports each scroll
as a GET of /page/scrolled?y=PIXELS. FOLDER/fault, read for each request, spoils the answer:
    stall       no answer while the file says so
    no-length   an answer without Content-Length
    broken      the XML cut in half
    status      status 500, with the reply as its body
)";

// A file that cannot be opened gives empty text, which is why a missing fault file means no fault.
std::string text_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only the first line counts, without its line ending, so "stall\r\n" compares equal to "stall".
std::string fault(const std::string& folder) {
    std::string line = text_of(folder + "/fault");
    return line.substr(0, line.find_first_of("\r\n"));
}

/// The body is UTF-16LE; the serial sits between the envsn tags.
std::string envsn_in(const std::string& body) {
    std::string ascii;
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
        // The low byte comes first: 3C 00 is '<'. The casts stop a byte above 7F from becoming
        // negative. An odd byte at the end is left out by the loop's bound.
        const unsigned unit = static_cast<unsigned char>(body[i]) | static_cast<unsigned char>(body[i + 1]) << 8;
        // Every unit becomes exactly one character, so text that is not ASCII cannot be mistaken
        // for a tag.
        ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    const size_t start = ascii.find("<envsn>");
    const size_t end = ascii.find("</envsn>");
    // The 7 is the length of "<envsn>".
    return start == std::string::npos || end == std::string::npos ? "(none)" : ascii.substr(start + 7, end - start - 7);
}

// Goes character by character, so the ampersands it writes are not escaped a second time.
std::string html_escaped(const std::string& text) {
    std::string html;
    for (const char c : text) {
        switch (c) {
            case '<': html += "&lt;"; break;
            case '>': html += "&gt;"; break;
            case '&': html += "&amp;"; break;
            case '"': html += "&quot;"; break;
            default: html += c;
        }
    }
    return html;
}

// The search goes on behind the inserted text, so a replacement that contains the sought text does
// not loop. The sought text must not be empty.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void serve(const sim::Options& options) {
    if (options.words().size() != 1)
        throw std::invalid_argument("which folder?");
    const std::string folder = options.words()[0];
    std::string base;

    httplib::Server server;
    server.Post(R"(/.*)", [&](const httplib::Request& request, httplib::Response& response) {
        std::cout << "notices " << request.version << ' ' << request.body.size() << ' ' << envsn_in(request.body)
                  << std::endl;
        // Read before the wait, so a request that arrived during a stall gets its reply unspoilt,
        // whatever the file says afterwards.
        const std::string spoil = fault(folder);
        while (fault(folder) == "stall")
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string reply = replaced(text_of(folder + "/reply.xml"), "{base}", base);
        if (spoil == "broken")
            reply.resize(reply.size() / 2);
        if (spoil == "status")
            response.status = 500;
        if (spoil == "no-length") {
            // A provider of chunks makes the library send the body without a Content-Length. It
            // runs after this handler has returned, so it holds the reply by value.
            response.set_chunked_content_provider("text/xml", [reply](size_t, httplib::DataSink& sink) {
                sink.write(reply.data(), reply.size());
                sink.done();
                return true;
            });
            return;
        }
        response.set_content(reply, "text/xml; charset=utf-8");
    });
    server.Get(R"(/page/(.*))", [&](const httplib::Request& request, httplib::Response& response) {
        // What follows the path in the raw target, question mark included: "/page/a?x=1" leaves
        // "?x=1".
        const std::string query = request.target.substr(request.path.size());
        std::cout << "page " << request.path << query << std::endl;
        const std::string name = request.matches[1];
        if (name == "long") {
            // A page taller than any window, which tells the server how far it has been scrolled.
            response.set_content(
                "<html><body onscroll=\"\" style=\"height:5000px\"><script>"
                "window.onscroll = () => fetch('/page/scrolled?y=' + Math.round(window.scrollY));"
                "</script>long</body></html>",
                "text/html; charset=utf-8");
            return;
        }
        if (name == "links") {
            // Two links that want new windows: one on the web above, one to a local file below.
            response.set_content("<html><body><a target=\"_blank\" href=\"" + base +
                                     "/page/far\" style=\"position:fixed; inset:0 0 50% 0\">far</a>"
                                     "<a target=\"_blank\" href=\"file:///etc/passwd\""
                                     " style=\"position:fixed; inset:50% 0 0 0\">local</a></body></html>",
                                 "text/html; charset=utf-8");
            return;
        }
        // The name and the query come from the URL, so they are escaped to appear as text and not
        // as markup.
        response.set_content("<html><body style=\"font-family: sans-serif\"><h2>" + html_escaped(name) + "</h2><p>" +
                                 html_escaped(name + query) + "</p></body></html>",
                             "text/html; charset=utf-8");
    });

    // Without the option the system chooses a free port. Failure leaves -1 on either path, so the
    // one check below covers both.
    int port = static_cast<int>(options.number("port", 0));
    if (port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        port = -1;
    sim::require(port > 0, "cannot listen on that port");
    base = "http://127.0.0.1:" + std::to_string(port);
    std::cout << "listening on " << base << "/notices" << std::endl;
    // Blocks for as long as the server runs. The port was bound before the address was printed, so
    // the printed number is the real one.
    server.listen_after_bind();
}

}  // namespace

int main(int argc, char** argv) {
    return sim::run_tool(argc, argv, {"port"}, kUsage, serve);
}
