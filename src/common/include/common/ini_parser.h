#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

/// A small INI file, held in memory. Names are case-sensitive, the first of two equal keys wins, and a line that is
/// not understood is passed over. Values are the file's bytes, in whatever encoding it has.
class IniParser {
public:
    /// False, and no entries, when the file is missing, unreadable or empty.
    bool load(const platform::Path& path);
    void parse(std::string_view content);

    const IniEntry* find(std::string_view key, std::string_view section) const;
    const std::vector<IniEntry>& entries() const { return m_entries; }

    /// The default stands in for a missing key and for a value that is not a number; an empty text stays empty.
    int get_int(std::string_view key, std::string_view section, int fallback) const;
    float get_float(std::string_view key, std::string_view section, float fallback) const;
    std::string get_string(std::string_view key, std::string_view section, std::string_view fallback = {}) const;

private:
    std::vector<IniEntry> m_entries;
};

/// The number at the start of the text, after blanks and with a sign; in base 16 "0x" may lead. What follows it is
/// ignored. The default stands in when there is none, it is out of range, or the base is not 8, 10 or 16.
int str_to_int(std::string_view text, int fallback, int base = 10);
float str_to_float(std::string_view text, float fallback);
