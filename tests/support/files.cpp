/*
 * Joins the paths it is given to home() and reads, writes or inspects what is there, so tests name
 * files relative to their own home; an absolute path replaces the home in the join.
 */
#include "support/files.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text.h"
#include "support/home.h"

namespace support {

platform::Path write_file(const platform::Path& path, ByteView bytes) {
    platform::Path full = home() / path;
    if (!platform::make_folders(full.parent_path()) || !platform::replace_file(full, bytes))
        throw std::runtime_error("cannot write " + full.native());
    return full;
}

Bytes read_bytes(const platform::Path& path) {
    auto bytes = platform::read_file(home() / path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path.native());
    return std::move(*bytes);
}

std::string read_log(const platform::Path& path) {
    // Any failed read gives empty text here, not just a missing file, whereas read_bytes throws.
    return platform::from_gbk(as_text(platform::read_file(home() / path).value_or(Bytes())));
}

unsigned mode_of(const platform::Path& path) {
    return static_cast<unsigned>(std::filesystem::status(home() / path).permissions());
}

std::vector<std::string> names_in(const platform::Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home() / folder))
        names.push_back(entry.path().filename());
    // A directory iterator promises no order, so a test can compare the names with a fixed list
    // only after this sort.
    std::ranges::sort(names);
    return names;
}

Bytes hex(std::string_view digits) {
    return from_hex(digits).value();
}

}  // namespace support
