#pragma once

#include <json/value.h>

#include <memory>

#include "support/programs.h"

namespace httplib {
class Client;
}

namespace support {

/// Headless Chromium, driven through ChromeDriver on loopback. A step that fails throws.
///
///     Browser browser;
///     browser.open("http://127.0.0.1:8080/");
///     EXPECT_EQ(browser.run("return 1 + 1;"), 2);
class Browser {
public:
    /// Headless, or in a window of the test's display, where the browser's window and ours meet.
    enum class Shown { kHeadless, kInWindow };

    explicit Browser(Shown shown = Shown::kHeadless);
    ~Browser();

    void open(const std::string& url);

    /// Runs the body of a function in the page and gives what it returns.
    Json::Value run(const std::string& script, const Json::Value& arguments = Json::arrayValue);
    /// The same for a body that calls its last argument with the result, when it has one.
    Json::Value run_async(const std::string& script, const Json::Value& arguments = Json::arrayValue);

    /// Chooses a file in the page's file field that the CSS selector finds, as a user would.
    void choose_file(const std::string& selector, const platform::Path& file);

    /// The page as a PNG file.
    void screenshot(const platform::Path& file);

private:
    Json::Value command(const std::string& method, const std::string& path, const Json::Value& body);

    std::optional<Child> m_driver;
    std::unique_ptr<httplib::Client> m_client;
    std::string m_session;
};

/// The site that pages are tried on: the given folders, then the bridge's script.
class PageServer {
public:
    explicit PageServer(const std::vector<platform::Path>& folders) : PageServer(folders, "127.0.0.1", 0) {}
    /// On a loopback address ("127.0.0.1", "::1") and port (0 for any), served by a process of the user or, for root,
    /// of another user, who must be able to read the folders.
    PageServer(const std::vector<platform::Path>& folders, const std::string& address, uint16_t port,
               std::optional<uid_t> as_user = std::nullopt);
    std::string origin() const { return "http://" + m_host + ":" + m_port; }
    uint16_t port() const { return static_cast<uint16_t>(std::stoi(m_port)); }

private:
    std::string m_host;
    Child m_process;
    std::string m_port;
};

/// The user's bridge host, from a program folder, serving the given origins on a port of its own.
class BridgeHost {
public:
    BridgeHost(const platform::Path& program_folder, const std::vector<std::string>& origins,
               const std::string& port = "0");

    const std::string& address() const { return m_address; }
    pid_t pid() { return m_process->process().pid(); }
    std::string port() const { return m_address.substr(m_address.rfind(':') + 1); }
    void end() { m_process.reset(); }

private:
    std::optional<Child> m_process;
    std::string m_address;
};

}  // namespace support
