/*
 * Runs the InkDesk program as a child process from a folder of its own and watches it from
 * outside, through its log, its result file and its X windows. Settings are edited in that
 * folder's AppConfig.ini before a start, and the log and result paths are worked out from the same
 * file. Waits on the child go through wait_for, which also stops when the child ends. A running
 * reader is spoken to by starting the program a second time, which is how close() asks it to end.
 */
#include "support/reader.h"

#include <stdexcept>

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/ini_parser.h"
#include "common/json.h"
#include "common/sign_result.h"
#include "platform/text.h"
#include "support/files.h"

namespace support {
namespace {

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t occurrences(std::string_view text, std::string_view wanted) {
    size_t count = 0;
    for (size_t at = text.find(wanted); at != std::string_view::npos; at = text.find(wanted, at + 1))
        ++count;
    return count;
}

}  // namespace

Reader::Reader() : m_folder(private_program_folder()) {}

void Reader::configure(std::string_view key, std::string_view value) {
    if (m_installed)
        throw std::runtime_error("the settings of an installed reader are the administrator's: " + std::string(key));
    std::string settings = to_text(read_bytes(m_folder / "AppConfig.ini"));
    // The newline in front anchors the key, so "TS" does not match inside "UKeyTS=". Sections are
    // not looked at: the first line with the key is the one changed.
    const std::string line_start = "\n" + std::string(key) + "=";
    const size_t line = settings.find(line_start);
    if (line == std::string::npos)
        throw std::runtime_error("no setting " + std::string(key));
    const size_t start = line + line_start.size();
    // On a last line without a newline, find gives npos and the oversized count is cut to the end
    // of the text.
    write_file(m_folder / "AppConfig.ini", settings.replace(start, settings.find('\n', start) - start, value));
}

std::string Reader::setting(std::string_view key, std::string_view section) const {
    IniParser settings;
    settings.load(m_folder / "AppConfig.ini");
    return settings.get_string(key, section);
}

platform::Command Reader::command(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), m_folder / "InkDesk");
    platform::Command command{std::move(arguments)};
    if (!std::getenv("DISPLAY"))
        command.environment["QT_QPA_PLATFORM"] = "offscreen";
    return command;
}

std::vector<std::string> Reader::arguments_for(const platform::Path& pdf, std::string_view json) {
    return {pdf, base64_encode(platform::to_gbk(json))};
}

void Reader::start(std::vector<std::string> arguments) {
    m_child.emplace(command(std::move(arguments)));
}

void Reader::open(const platform::Path& pdf, std::string_view json) {
    const std::string line = "open file = " + pdf.native();
    // Counted before the start, because the log may already name this file: with one such line
    // there, the wait is for the second.
    const size_t before = occurrences(log(), line);
    start(arguments_for(pdf, json));
    wait_for_log(line, before + 1);
}

Finished Reader::start_again(std::vector<std::string> arguments) const {
    Child second(command(std::move(arguments)));
    const int status = second.wait();
    return {status, second.output(), second.errors()};
}

void Reader::close() {
    // A status of 0 here only means that the second start went well; the reader's own exit is
    // awaited next.
    const int asked = start_again({"-close"}).status;
    const int ended = wait();
    if (asked != 0 || ended != 0)
        throw std::runtime_error(
            platform::formatted("the reader did not close in good order (%d, %d):\n", asked, ended) + child().errors() +
            log() + log("InkDesk_CrashDump.dmp"));
}

std::string Reader::log(std::string_view name) const {
    return read_log(get_log_folder(setting("CachePath", "InkDesk")) / name);
}

void Reader::wait_for(std::string_view what, const std::function<bool()>& condition) {
    bool holds = false;
    (void)wait_until([&] {
        // Sampled before the condition. The other way round, a child that wrote its last line and
        // ended between the two checks would count as a failure although the line is there.
        const bool ended = !child().process().running();
        holds = condition();
        return holds || ended;
    });
    if (!holds)
        throw std::runtime_error("waited in vain for " + std::string(what) + ":\n" + child().errors() + log());
}

void Reader::wait_for_log(std::string_view text, size_t times) {
    wait_for(text, [&] { return occurrences(log(), text) >= times; });
}

platform::Path Reader::result_file() const {
    return result_file_path(setting("CachePath", "InkDesk"));
}

Json::Value Reader::result() const {
    return json::read(as_text(base64_decode(as_text(read_bytes(result_file()))))).value();
}

platform::Path Reader::signed_file() const {
    return platform::from_utf8_or_gbk(as_text(base64_decode(result()["SignPDF"].asString())));
}

std::optional<std::string> Reader::find_window(bool main) const {
    const std::string title = "^" + setting("InkDeskTitle", "InkDeskUI") + "$";
    for (const std::string& window : Display::find_windows(title)) {
        // Both kinds of window bear the same title, so the role tells them apart. A window that
        // vanishes before xprop asks gives a failing status and is skipped, not taken for a
        // message box.
        const Finished role = run({"xprop", "-id", window, "WM_WINDOW_ROLE"});
        if (role.status == 0 && (role.output.find("Main Window") != std::string::npos) == main)
            return window;
    }
    return std::nullopt;
}

std::string Reader::wait_for_window(bool main) {
    std::optional<std::string> found;
    wait_for(main ? "the main window" : "a message box", [&] { return (found = find_window(main)).has_value(); });
    return *found;
}

std::string Reader::message_text(const Display& display) {
    const std::string box = message_box();
    // Holds the clipboard, empty, until the reader takes it.
    const Child holder(std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", "/dev/null"});
    const auto clipboard = [] { return run({"xclip", "-o", "-selection", "clipboard"}); };
    // The clipboard must be empty before the copy, or an earlier message's text could be returned.
    // The status counts too, since a failed read may also print nothing.
    wait_for("an empty clipboard", [&] {
        const Finished read = clipboard();
        return read.status == 0 && read.output.empty();
    });
    display.press(box, "ctrl+c");
    std::string text;
    wait_for("the message's text", [&] { return !(text = clipboard().output).empty(); });
    return text;
}

std::string Reader::main_window() {
    return wait_for_window(true);
}

std::string Reader::message_box() {
    return wait_for_window(false);
}

bool Reader::shows_message_box() const {
    return find_window(false).has_value();
}

}  // namespace support
