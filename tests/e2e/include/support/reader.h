#pragma once

#include <json/value.h>

#include <functional>

#include "support/display.h"

namespace support {

/// The real InkDesk, in a program folder of the test's own, driven from outside. It draws on the Display if there is
/// one, and off screen otherwise. A step that fails throws, with the reader's log.
///
///     Reader reader;
///     reader.configure("PopWhenExist", "0");
///     reader.open(pdf, R"({"DocID":"D1"})");
///     reader.close();
///     EXPECT_EQ(reader.result()["DocID"], "D1");
class Reader {
public:
    Reader();
    /// The InkDesk of an installed program folder, which is neither copied nor changed: `configure` fails.
    explicit Reader(platform::Path installed) : m_folder(std::move(installed)), m_installed(true) {}

    const platform::Path& folder() const { return m_folder; }

    bool installed() const { return m_installed; }

    /// Changes a key of its "AppConfig.ini".
    void configure(std::string_view key, std::string_view value);

    /// Starts the program and returns at once.
    void start(std::vector<std::string> arguments);
    /// Starts it with a document and UTF-8 parameters, and waits until it has taken them.
    void open(const platform::Path& pdf, std::string_view json);
    /// Runs a further InkDesk to its end.
    Finished start_again(std::vector<std::string> arguments) const;
    /// The arguments that the browser control would give.
    static std::vector<std::string> arguments_for(const platform::Path& pdf, std::string_view json);

    /// Hands it "-close" and waits for it to exit with 0.
    void close();
    /// Waits for it to end by itself, and gives its exit status.
    int wait() { return child().wait(); }
    Child& child() { return m_child.value(); }

    /// "InkDesk.log", or the log of one of its libraries, in UTF-8.
    std::string log(std::string_view name = "InkDesk.log") const;
    void wait_for_log(std::string_view text, size_t times = 1);

    platform::Path result_file() const;
    /// The JSON in that file.
    Json::Value result() const;
    /// The file that its "SignPDF" names.
    platform::Path signed_file() const;

    /// These two wait for the window and give its id for Display. Message boxes have the main window's title.
    std::string main_window();
    std::string message_box();
    bool shows_message_box() const;
    /// The text of the message box that shows, copied as a person would copy it; the box stays open.
    std::string message_text(const Display& display);

private:
    platform::Command command(std::vector<std::string> arguments) const;
    std::optional<std::string> find_window(bool main) const;
    std::string wait_for_window(bool main);
    void wait_for(std::string_view what, const std::function<bool()>& condition);
    std::string setting(std::string_view key, std::string_view section) const;

    platform::Path m_folder;
    bool m_installed = false;
    std::optional<Child> m_child;
};

}  // namespace support
