/*
 * Gives tests an X display of their own and acts on it as a user would. The constructors start a
 * server, with one screen or two monitors, and a window manager, and publish the display through
 * environment variables that the programs started later inherit. Windows are found, read and
 * operated by running command-line tools and parsing what they print. Pictures are checked by
 * searching a screen dump for patches of a colour. What takes time on the screen is polled until
 * it holds or patience runs out.
 */
#include "support/display.h"

#include <sys/random.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/home.h"
#include "support/wait.h"

namespace support {
namespace {

// The error message uses the first two arguments, so a command needs at least that many.
std::string output_of(const std::vector<std::string>& arguments) {
    const Finished finished = run(arguments);
    if (finished.status != 0)
        throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed: " + finished.errors);
    return finished.output;
}

// The label has to occur in the text. stoi skips the blanks after it and stops at the first
// character that is no digit.
int number_after(const std::string& text, std::string_view label) {
    return std::stoi(text.substr(text.find(label) + label.size()));
}

// xdotool runs several actions from one command line in order, so moves are appended to a command
// instead of being run one by one.
void add_move(std::vector<std::string>& arguments, ScreenPoint point) {
    arguments.insert(arguments.end(), {"mousemove", std::to_string(point.x), std::to_string(point.y)});
}

/// An X authority file of mode 0600 that holds a new cookie, good for any display: the server that is started with it
/// admits only the programs that are given it, through XAUTHORITY, and no other local user.
platform::ScopedPath new_authority() {
    constexpr size_t kCookieSize = 16;
    Bytes cookie(kCookieSize);
    if (getrandom(cookie.data(), cookie.size(), 0) != static_cast<ssize_t>(cookie.size()))
        throw std::runtime_error("no random bytes for an X authority cookie");
    // One entry: family "wild" (any address), no display number (any display), the protocol's name, the cookie. Each
    // field but the family is a 16-bit big-endian length and that many bytes.
    Bytes entry{0xff, 0xff};
    // The protocol name, for example, has 18 characters and becomes 00 12 and those 18 bytes. The
    // whole entry is 2 + 2 + 2 + 20 + 18 = 44 bytes.
    const auto field = [&](ByteView bytes) {
        entry.push_back(static_cast<uint8_t>(bytes.size() >> 8));
        entry.push_back(static_cast<uint8_t>(bytes.size() & 0xff));
        entry.insert(entry.end(), bytes.begin(), bytes.end());
    };
    field({});
    field({});
    field(to_bytes(std::string_view("MIT-MAGIC-COOKIE-1")));
    field(cookie);
    const auto file =
        platform::create_unique_file(platform::make_private_folder(home() / "x-authority"), "display-", "", entry);
    if (!file)
        throw std::runtime_error("cannot write an X authority file in " + home().native());
    return platform::ScopedPath(*file);
}

/// An X server whose video driver has monitors without a picture, so that their sizes are all there is to them.
std::vector<std::string> dummy_server(ScreenSize main, ScreenSize side) {
    const platform::Path folder = platform::make_private_folder(home() / "xorg");
    const platform::Path settings = folder / "xorg.conf";
    // The virtual screen must hold both monitors side by side: 1920x1080 and 1280x1024 need
    // 3200x1080.
    const std::string text = platform::formatted(R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual %d %d
    EndSubSection
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
)",
                                                 main.width + side.width, std::max(main.height, side.height));
    if (!platform::replace_file(settings, to_bytes(text)))
        throw std::runtime_error("cannot write " + settings.string());
    // -displayfd 1 lets the server pick a free display number and print it, which the constructor
    // reads. -config and -configdir point into the test's own folder, to keep the machine's
    // settings out.
    return {"Xorg",       "-displayfd",    "1",           "-config",           settings,
            "-configdir", folder / "none", "-logfile",    folder / "Xorg.log", "-noreset",
            "-nolisten",  "tcp",           "-novtswitch", "-sharevts",         "-dpi",
            "96"};
}

/// Gives the monitor that size at that place, through a mode of its own: the driver accepts any timing.
void set_monitor(const std::string& output, ScreenSize size, int left) {
    const std::string mode = platform::formatted("%dx%d_%s", size.width, size.height, output.c_str());
    // A size of 1280x1024 gives lines of 1600 dots and 1054 lines; at 60 pictures a second that is
    // a clock of 101.184 MHz. The sync pulse ends at width + 112, which stays within the line from
    // a width of 448 up.
    const int line = size.width + size.width / 4;
    const int lines = size.height + 30;
    output_of({"xrandr", "--newmode", mode, std::to_string(line * lines * 60 / 1000000.0), std::to_string(size.width),
               std::to_string(size.width + 16), std::to_string(size.width + 112), std::to_string(line),
               std::to_string(size.height), std::to_string(size.height + 3), std::to_string(size.height + 7),
               std::to_string(lines)});
    output_of({"xrandr", "--addmode", output, mode});
    output_of({"xrandr", "--output", output, "--mode", mode, "--pos", platform::formatted("%dx0", left)});
}

/// The window tools read titles in the character set of the locale, and the titles are Chinese: under the POSIX
/// locale of a bare login no title would match. The first of these variables that is set is the one that counts.
void use_utf8_titles() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const std::string value = std::getenv(name) ? std::getenv(name) : "";
        // An empty variable counts as unset, so the next one decides.
        if (value.empty())
            continue;
        const std::string lower = platform::ascii_lower(value);
        if (lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos)
            return;
        // The variable that counts names another character set. A UTF-8 value in a later one would
        // have no effect, and LC_ALL, set below, overrides them all.
        break;
    }
    setenv("LC_ALL", "C.UTF-8", 1);
}

}  // namespace

Display::Display(int width, int height)
    : Display({"Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-dpi", "96", "-screen", "0",
               platform::formatted("%dx%dx24", width, height)}) {}

// The server must be running and DISPLAY set before xrandr can work, which the delegated
// constructor ensures. Once that one has finished, the object counts as constructed, so an
// exception from here on still runs the destructor and stops the server.
Display::Display(ScreenSize main, ScreenSize side) : Display(dummy_server(main, side)) {
    set_monitor("DUMMY0", main, 0);
    set_monitor("DUMMY1", side, main.width);
    output_of({"xrandr", "--output", "DUMMY0", "--primary"});
}

Display::Display(std::vector<std::string> server) : m_authority(new_authority()) {
    // The order matters: the server needs the authority file at its start, the display number is
    // known only when the server prints it, and the window manager inherits both variables.
    server.insert(server.end(), {"-auth", m_authority.path()});
    m_server.emplace(platform::Command{std::move(server)});
    use_utf8_titles();
    setenv("XAUTHORITY", m_authority.path().c_str(), 1);
    // The empty prefix matches the first line whatever it says, and that line is the display
    // number: 99 becomes ":99".
    setenv("DISPLAY", (":" + m_server->wait_for_line("")).c_str(), 1);
    // openbox runs the startup command when it is ready, so the line it echoes shows that windows
    // opened from now on will be managed.
    m_window_manager.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--startup", "echo managing"});
    m_window_manager->wait_for_line("managing");
}

Display::~Display() {
    unsetenv("DISPLAY");
    // The window manager goes first, while its server still exists. XAUTHORITY is kept until the
    // server has ended.
    m_window_manager.reset();
    // A killed server would leave its socket file behind.
    m_server->process().send_signal(SIGTERM);
    m_server->process().wait(kPatience);
    unsetenv("XAUTHORITY");
}

std::optional<std::string> Display::find_window(const std::string& title) const {
    // xdotool treats the title as a regular expression and fails when nothing matches. That is an
    // ordinary answer here, so this uses run and not output_of, which would throw.
    const Finished found = run({"xdotool", "search", "--onlyvisible", "--limit", "1", "--name", title});
    return found.status == 0 ? std::optional(std::string(platform::trimmed(found.output))) : std::nullopt;
}

std::vector<std::string> Display::find_windows(const std::string& title) {
    std::vector<std::string> windows;
    for (const std::string& window :
         platform::split(run({"xdotool", "search", "--onlyvisible", "--name", title}).output, "\n"))
        if (!window.empty())
            windows.push_back(window);
    return windows;
}

std::string Display::wait_for_window(const std::string& title) const {
    std::optional<std::string> window;
    if (!wait_until([&] { return (window = find_window(title)).has_value(); }))
        throw std::runtime_error("no window titled " + title);
    return *window;
}

namespace {

/// The values of an X property as xprop prints it: "NAME = a, b" for atoms, "NAME: window id # 0x1, 0x2" for windows
/// and "NAME:  not found." without a value.
std::vector<std::string> property_values(const std::string& printed) {
    std::vector<std::string> values;
    size_t start = printed.find(" = ");
    if (start == std::string::npos)
        start = printed.find(" # ");
    if (start == std::string::npos)
        return values;
    // Both separators are three characters long, so the same offset skips either. "_NET_WM_STATE =
    // A, B" gives A and B; a property without a value gives an empty list.
    for (std::string_view rest = platform::trimmed(std::string_view(printed).substr(start + 3)); !rest.empty();) {
        const size_t comma = rest.find(',');
        values.emplace_back(platform::trimmed(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return values;
}

}  // namespace

std::vector<std::string> Display::stacking() const {
    std::vector<std::string> windows;
    // xprop prints window ids in hex and xdotool in decimal. 0x1400003 becomes 20971523, so the
    // ids can be compared with those from find_window. The list runs from the bottom window to the
    // top one.
    for (const std::string& id : property_values(output_of({"xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING"})))
        windows.push_back(std::to_string(std::stoull(id, nullptr, 16)));
    return windows;
}

std::vector<std::string> Display::states(const std::string& window) const {
    return property_values(output_of({"xprop", "-id", window, "-notype", "_NET_WM_STATE"}));
}

void Display::activate(const std::string& window) const {
    // --sync waits until the window is active, so that input sent afterwards reaches it.
    output_of({"xdotool", "windowactivate", "--sync", window});
}

ScreenRect Display::geometry(const std::string& window) const {
    const std::string facts = output_of({"xwininfo", "-id", window});
    return {number_after(facts, "Absolute upper-left X:"), number_after(facts, "Absolute upper-left Y:"),
            number_after(facts, "Width:"), number_after(facts, "Height:")};
}

void Display::click(ScreenPoint point, int button) const {
    std::vector<std::string> arguments{"xdotool"};
    add_move(arguments, point);
    arguments.insert(arguments.end(), {"click", std::to_string(button)});
    output_of(arguments);
}

void Display::drag(const std::vector<ScreenPoint>& path) const {
    std::vector<std::string> arguments{"xdotool"};
    // An empty path throws here, before a button is pressed. For the points A and B the pointer
    // goes to A, presses, moves to A again and on to B, and lets go there.
    add_move(arguments, path.at(0));
    arguments.insert(arguments.end(), {"mousedown", "1"});
    for (const ScreenPoint point : path)
        add_move(arguments, point);
    arguments.insert(arguments.end(), {"mouseup", "1"});
    output_of(arguments);
}

void Display::press(const std::string& window, const std::string& key) const {
    output_of({"xdotool", "windowactivate", "--sync", window});
    output_of({"xdotool", "key", key});
}

void Display::type(const std::string& window, const std::string& text) const {
    output_of({"xdotool", "windowactivate", "--sync", window});
    // The -- lets a text that starts with a dash be typed instead of being read as an option.
    output_of({"xdotool", "type", "--", text});
}

std::optional<ScreenRect> Display::find_colour(const ScreenRect& area, const Colour& wanted) const {
    // A binary PPM: "P6", width, height and the largest value, separated by white space, then red, green and blue
    // bytes row by row.
    const std::string picture = output_of({"import", "-window", "root", "-depth", "8", "ppm:-"});
    std::istringstream header(picture);
    std::string magic;
    int width = 0;
    int height = 0;
    int largest = 0;
    header >> magic >> width >> height >> largest;
    // The pointer stands behind the largest value, and a single white space byte separates it from
    // the pixels. "P6", "800 600" and "255", each with a line break, take 15 bytes: tellg gives 14
    // and the pixels start at 15.
    const auto start = static_cast<size_t>(header.tellg()) + 1;
    if (magic != "P6" || largest != 255 || picture.size() < start + size_t{3} * width * height)
        throw std::runtime_error("import gave no picture of the screen");

    // Pixels count in cells, and cells that touch make one patch: the largest patch is the answer, so that small
    // pictures elsewhere in the colour, such as a toolbar's, stay out of it.
    constexpr int kCell = 8;
    const int first_x = std::max(area.x, 0);
    const int first_y = std::max(area.y, 0);
    // The area is cut to the picture and the division rounds up: 20 pixels make (20 + 7) / 8 = 3
    // columns, the last one only 4 pixels wide. An area wholly outside gives zero or less, and so
    // no patch.
    const int columns = (std::min(area.x + area.width, width) - first_x + kCell - 1) / kCell;
    const int rows = (std::min(area.y + area.height, height) - first_y + kCell - 1) / kCell;
    if (columns <= 0 || rows <= 0)
        return std::nullopt;
    std::vector<int> count(static_cast<size_t>(columns) * rows, 0);
    for (int y = first_y; y < std::min(area.y + area.height, height); ++y) {
        for (int x = first_x; x < std::min(area.x + area.width, width); ++x) {
            const size_t at = start + (size_t{3} * (static_cast<size_t>(y) * width + x));
            // A plain char may be signed, and a full channel of 255 would then arrive as -1.
            const auto value = [&](size_t i) { return static_cast<unsigned char>(picture[at + i]); };
            if (wanted(value(0), value(1), value(2)))
                ++count[static_cast<size_t>((y - first_y) / kCell) * columns + (x - first_x) / kCell];
        }
    }

    std::optional<ScreenRect> largest_patch;
    int largest_pixels = 0;
    std::vector<bool> seen(count.size(), false);
    for (size_t cell = 0; cell < count.size(); ++cell) {
        if (count[cell] == 0 || seen[cell])
            continue;
        int pixels = 0;
        // These start beyond the opposite edges, so the first cell of the patch sets all four.
        int left = columns;
        int top = rows;
        int right = -1;
        int bottom = -1;
        std::vector<size_t> open{cell};
        // A cell is marked when it is put on the list, not when it is taken off, so that
        // neighbours cannot add it twice and count its pixels again.
        seen[cell] = true;
        while (!open.empty()) {
            const size_t here = open.back();
            open.pop_back();
            const int column = static_cast<int>(here % columns);
            const int row = static_cast<int>(here / columns);
            pixels += count[here];
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int c = column + dx;
                    const int r = row + dy;
                    const size_t next = static_cast<size_t>(r) * columns + c;
                    // The index is computed before the bounds are known and means nothing outside
                    // them, so the four comparisons must come before any use of it. Diagonal
                    // neighbours count as touching.
                    if (c >= 0 && c < columns && r >= 0 && r < rows && count[next] > 0 && !seen[next]) {
                        seen[next] = true;
                        open.push_back(next);
                    }
                }
            }
        }
        // Patches are compared by matching pixels, not by cells. Between equals the one met first,
        // from the top left, stays.
        if (pixels > largest_pixels) {
            largest_pixels = pixels;
            // The result is in whole cells, so it may reach up to 7 pixels past the coloured
            // pixels on each side. With first_x 100, columns 2 to 4 give x 116 and width 24.
            largest_patch = ScreenRect{first_x + left * kCell, first_y + top * kCell, (right - left + 1) * kCell,
                                       (bottom - top + 1) * kCell};
        }
    }
    return largest_patch;
}

ScreenRect Display::wait_for_colour(const ScreenRect& area, const Colour& wanted, ScreenSize size) const {
    std::optional<ScreenRect> found;
    const bool settled = wait_until([&] {
        // Two looks in a row must find the same rectangle, at least as large as asked for, so a
        // window that is still being drawn or moved is not taken for finished.
        const std::optional<ScreenRect> before = found;
        found = find_colour(area, wanted);
        return found && before && found->width >= size.width && found->height >= size.height && found->x == before->x &&
               found->y == before->y && found->width == before->width && found->height == before->height;
    });
    if (!settled)
        throw std::runtime_error("the colour never settled on the screen");
    return *found;
}

bool Display::hover(ScreenPoint point, const std::function<bool()>& answered) const {
    constexpr std::chrono::seconds kMoment{3};
    const platform::Deadline deadline(kPatience);
    while (!deadline.passed()) {
        // Moving away by 10 pixels and back produces real pointer motion even if the pointer was
        // already there. The pair is repeated every 3 seconds, in case the first came before the
        // window was ready to respond.
        output_of({"xdotool", "mousemove", std::to_string(point.x - 10), std::to_string(point.y - 10)});
        output_of({"xdotool", "mousemove", std::to_string(point.x), std::to_string(point.y)});
        if (wait_until(answered, kMoment))
            return true;
    }
    return false;
}

void Display::screenshot(const platform::Path& file) const {
    output_of({"import", "-window", "root", "png:" + file.native()});
}

}  // namespace support
