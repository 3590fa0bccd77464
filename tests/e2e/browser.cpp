/*
 * Controls Chromium through ChromeDriver's HTTP interface and starts the page server and the
 * bridge host that browser tests talk to. A Browser starts the driver, then a session, and its
 * calls go through command(), which unwraps the reply or throws; only screenshot() sends its own
 * request. Each process is waited for until it prints that it is ready, because a request sent
 * earlier could find nobody listening.
 */
#include "support/browser.h"

#include <httplib.h>
#include <unistd.h>

#include <stdexcept>

#include "common/base64.h"
#include "common/json.h"
#include "platform/folders.h"
#include "platform/socket.h"
#include "support/files.h"
#include "support/home.h"

namespace support {
namespace {

constexpr time_t kScriptSeconds = 120;

/// A port that nothing listens on just now.
uint16_t free_port() {
    // Port 0 lets the system choose a free port, and local_port() reads back which one it was.
    const platform::Descriptor socket = platform::listen_on_loopback(0);
    return platform::local_port(socket);
}

/// Each browser has a profile folder of its own: Chromium locks the one it uses.
Json::Value capabilities(Browser::Shown shown, const std::string& profile) {
    Json::Value options;
    options["binary"] = "/usr/bin/chromium";
    if (shown == Browser::Shown::kHeadless)
        options["args"].append("--headless");
    for (const char* argument : {"--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                                 "--disable-component-update", "--disable-sync", "--window-size=1000,800"})
        options["args"].append(argument);
    options["args"].append("--user-data-dir=" + (home() / profile).native());
    // Chromium refuses to run as root inside its sandbox; users are not root.
    if (geteuid() == 0)
        options["args"].append("--no-sandbox");
    Json::Value body;
    body["capabilities"]["alwaysMatch"]["goog:chromeOptions"] = options;
    return body;
}

}  // namespace

// The order matters: the driver must be up before the client asks for a session, and later paths
// need the session's id. The port also names the profile folder, so browsers running side by side
// do not share one.
Browser::Browser(Shown shown) {
    const std::string port = std::to_string(free_port());
    m_driver.emplace(std::vector<std::string>{"chromedriver", "--port=" + port});
    m_driver->wait_for_line("ChromeDriver was started successfully");
    m_client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(port));
    m_client->set_read_timeout(kScriptSeconds, 0);
    m_session = command("POST", "/session", capabilities(shown, "chromium-" + port))["sessionId"].asString();
    Json::Value timeouts;
    // The driver counts in milliseconds, the client above in seconds: 120 becomes 120000.
    timeouts["script"] = kScriptSeconds * 1000;
    command("POST", "/session/" + m_session + "/timeouts", timeouts);
}

// A destructor must not throw, so a session that cannot be ended, perhaps because the driver is
// gone, is ignored.
Browser::~Browser() {
    try {
        command("DELETE", "/session/" + m_session, Json::Value());
    } catch (const std::exception&) {
    }
}

// Any method but DELETE is sent as POST, and DELETE ignores the body. No answer, unreadable JSON
// or a status other than 200 throws; otherwise the result is the reply's "value".
Json::Value Browser::command(const std::string& method, const std::string& path, const Json::Value& body) {
    const auto answer = method == "DELETE" ? m_client->Delete(path)
                                           : m_client->Post(path, json::write_compact_utf8(body), "application/json");
    if (!answer)
        throw std::runtime_error("ChromeDriver did not answer " + path);
    const auto reply = json::read_utf8(answer->body);
    if (!reply || answer->status != 200)
        throw std::runtime_error("ChromeDriver refused " + path + ": " + answer->body);
    return (*reply)["value"];
}

void Browser::open(const std::string& url) {
    Json::Value body;
    body["url"] = url;
    command("POST", "/session/" + m_session + "/url", body);
}

Json::Value Browser::run(const std::string& script, const Json::Value& arguments) {
    Json::Value body;
    body["script"] = script;
    body["args"] = arguments;
    return command("POST", "/session/" + m_session + "/execute/sync", body);
}

// Unlike run(), which gives what the script returns, this waits until the script calls the
// function that WebDriver passes as its last argument.
Json::Value Browser::run_async(const std::string& script, const Json::Value& arguments) {
    Json::Value body;
    body["script"] = script;
    body["args"] = arguments;
    return command("POST", "/session/" + m_session + "/execute/async", body);
}

// Typing a path into a file input chooses that file. The element comes back as an object with one
// entry, whose value is the id, so begin() gets it without knowing the key.
void Browser::choose_file(const std::string& selector, const platform::Path& file) {
    Json::Value query;
    query["using"] = "css selector";
    query["value"] = selector;
    const Json::Value element = command("POST", "/session/" + m_session + "/element", query);
    Json::Value keys;
    keys["text"] = file.native();
    command("POST", "/session/" + m_session + "/element/" + element.begin()->asString() + "/value", keys);
}

void Browser::screenshot(const platform::Path& file) {
    const auto answer = m_client->Get("/session/" + m_session + "/screenshot");
    if (!answer || answer->status != 200)
        throw std::runtime_error("no screenshot");
    // The picture arrives as Base64 text inside the JSON reply.
    write_file(file, base64_decode((*json::read_utf8(answer->body))["value"].asString()));
}

// An IPv6 address needs brackets before a port can follow: "::1" becomes "[::1]". The lambda reads
// m_host, so that member has to be initialised before m_process.
PageServer::PageServer(const std::vector<platform::Path>& folders, const std::string& address, uint16_t port,
                       std::optional<uid_t> as_user)
    : m_host(address.find(':') == std::string::npos ? address : "[" + address + "]"), m_process([&] {
          std::vector<std::string> arguments;
          if (as_user)
              arguments = {"/usr/bin/setpriv", "--reuid=" + std::to_string(*as_user),
                           "--regid=" + std::to_string(*as_user), "--clear-groups", "--"};
          arguments.push_back(sim_folder() / "webpage_server");
          arguments.push_back(m_host + ":" + std::to_string(port));
          for (const platform::Path& folder : folders)
              arguments.push_back(folder);
          arguments.push_back(private_program_folder());
          return arguments;
      }()) {
    // Taken from the server's own output, so it is the port really in use.
    m_port = m_process.wait_for_line("listening on port ");
}

// Writes the settings before starting the host, so they are there when it first looks. Origins get
// numbered keys, site0, site1 and so on, to keep the entries apart.
BridgeHost::BridgeHost(const platform::Path& program_folder, const std::vector<std::string>& origins,
                       const std::string& port) {
    std::string settings = "[Bridge]\nPort=" + port + "\n[Origins]\n";
    for (size_t i = 0; i < origins.size(); ++i)
        settings += "site" + std::to_string(i) + "=" + origins[i] + "\n";
    write_file(platform::config_folder() / "WebBridge.ini", settings);
    platform::Command command{{program_folder / "WebBridgeHost"}};
    // The readers that it starts draw off screen when the test has no display.
    if (!std::getenv("DISPLAY"))
        command.environment["QT_QPA_PLATFORM"] = "offscreen";
    m_process.emplace(std::move(command));
    m_address = "https://127.0.0.1:" + m_process->wait_for_line("listening on port ");
}

}  // namespace support
