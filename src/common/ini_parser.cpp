#include "common/ini_parser.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "common/utilities.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr size_t kNowhere = std::string_view::npos;

/// Brackets that come after an "=" belong to a value.
bool is_section_line(std::string_view line) {
    return platform::find_in_gbk(line, "[") < line.find('=') && line.find(']') != kNowhere;
}

template <typename Number>
Number extract(std::string_view text, Number fallback, int base) {
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    Number number{};
    return stream >> std::setbase(base) >> number ? number : fallback;
}

}  // namespace

bool IniParser::load(const platform::Path& path) {
    const std::string content = read_whole_file(path);
    parse(content);
    return !content.empty();
}

void IniParser::parse(std::string_view content) {
    m_entries.clear();
    if (content.starts_with(kUtf8Mark))
        content.remove_prefix(kUtf8Mark.size());

    std::string section;
    while (!content.empty()) {
        const size_t end = std::min(content.find_first_of("\r\n"), content.size() - 1) + 1;
        std::string_view line = platform::trimmed(content.substr(0, end));
        content.remove_prefix(end);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (is_section_line(line)) {
            line.remove_prefix(1);
            line = line.substr(0, line.find(']'));
            section = line;
        }
        if (const size_t equals = line.find('='); equals != kNowhere) {
            m_entries.push_back({section, std::string(platform::trimmed(line.substr(0, equals), " ")),
                                 std::string(platform::trimmed(line.substr(equals + 1), " "))});
        }
    }
}

const IniEntry* IniParser::find(std::string_view key, std::string_view section) const {
    const auto found = std::ranges::find_if(m_entries, [&](auto& e) { return e.key == key && e.section == section; });
    return found == m_entries.end() ? nullptr : &*found;
}

int IniParser::get_int(std::string_view key, std::string_view section, int fallback) const {
    return str_to_int(get_string(key, section), fallback);
}

float IniParser::get_float(std::string_view key, std::string_view section, float fallback) const {
    return str_to_float(get_string(key, section), fallback);
}

std::string IniParser::get_string(std::string_view key, std::string_view section, std::string_view fallback) const {
    const IniEntry* entry = find(key, section);
    return entry ? entry->value : std::string(fallback);
}

int str_to_int(std::string_view text, int fallback, int base) {
    return base == 8 || base == 10 || base == 16 ? extract(text, fallback, base) : fallback;
}

float str_to_float(std::string_view text, float fallback) {
    return extract(text, fallback, 10);
}
