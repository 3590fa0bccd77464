/*
 * Looks up entries in parsed dictionaries and compares parsed values. Lookup is a binary search,
 * so it relies on the entries being sorted by key. Comparison is recursive: same_value() hands the
 * entries of a dictionary to same_except(), which calls it back for each pair of values.
 */
#include "model/object.h"

#include <algorithm>
#include <climits>

#include "model/pdf_text.h"

namespace pdfseal {
namespace {

// std::equal_range compares an entry with a key in both directions, so both overloads are needed.
// Their order must match the one that the entries were sorted in.
struct ByKey {
    bool operator()(const CObj::Entry& entry, std::string_view key) const { return entry.key < key; }
    bool operator()(std::string_view key, const CObj::Entry& entry) const { return key < entry.key; }
};

/// Programs that rewrite an object print its real numbers anew, from single precision.
bool same_number(const CObj& before, const CObj& after) {
    // An integer must stay an integer, while a real may come back as one: 2.0 may become 2, but 2
    // may not become 2.0.
    if (before.is_integer())
        return after.is_integer() && before.number == after.number;
    return after.is_number() && static_cast<float>(before.number) == static_cast<float>(after.number);
}

}  // namespace

void append_piece(std::string& text, CObjRef reference) {
    text += joined(" ", reference.number, " ", reference.generation, " R ");
}

const CObj& CObj::null() {
    static const CObj instance;
    return instance;
}

int CObj::as_int(int fallback) const {
    // The range is checked first, since converting a double that does not fit is undefined. A real
    // loses its fraction: 2.9 gives 2.
    return is_number() && number >= INT_MIN && number <= INT_MAX ? static_cast<int>(number) : fallback;
}

std::string_view CObj::as_bytes() const {
    return is_string() || kind == Kind::kByteList ? text : std::string_view();
}

std::span<const CObj::Entry> CObj::find_all(std::string_view key) const {
    const auto [first, last] = std::equal_range(entries.begin(), entries.end(), key, ByKey());
    return std::span(entries).subspan(static_cast<size_t>(first - entries.begin()), static_cast<size_t>(last - first));
}

const CObj& CObj::operator[](std::string_view key) const {
    const std::span<const Entry> found = find_all(key);
    // A missing key gives the shared null, so lookups can be chained, and it looks the same as a
    // key whose value is null.
    return found.empty() ? null() : found.back().value;
}

bool CObj::has_doubtful_keys() const {
    const auto same_key = [](const Entry& a, const Entry& b) { return a.key == b.key; };
    const auto is_stray = [](const Entry& entry) { return entry.key.empty(); };
    // Equal keys are neighbours in sorted entries, so comparing each with the next finds every
    // repetition.
    return std::adjacent_find(entries.begin(), entries.end(), same_key) != entries.end() ||
           std::any_of(entries.begin(), entries.end(), is_stray);
}

bool same_value(const CObj& before, const CObj& after) {
    if (&before == &after)
        return true;
    if (before.is_number())
        return same_number(before, after);
    // The two notations of a string count as equal: (A) and <41> both hold the byte 0x41.
    if (before.is_string())
        return after.is_string() && before.text == after.text;
    // Positions in the file are left out, so a value that has only moved is still the same.
    return before.kind == after.kind && before.text == after.text && before.reference == after.reference &&
           std::equal(before.items.begin(), before.items.end(), after.items.begin(), after.items.end(), same_value) &&
           same_except(before, after, {});
}

bool same_except(const CObj& before, const CObj& after, std::initializer_list<std::string_view> keys) {
    const auto compared_entries = [&](const CObj& dictionary) {
        std::vector<const CObj::Entry*> entries;
        for (const CObj::Entry& entry : dictionary.entries) {
            if (std::find(keys.begin(), keys.end(), entry.key) == keys.end())
                entries.push_back(&entry);
        }
        return entries;
    };
    const auto same_entry = [](const CObj::Entry* a, const CObj::Entry* b) {
        return a->key == b->key && same_value(a->value, b->value);
    };
    const auto is_repeated = [&](std::string_view key) { return after.find_all(key).size() > 1; };

    if (&before == &after)
        return true;
    const auto old_entries = compared_entries(before);
    const auto new_entries = compared_entries(after);
    // Left-out keys are still checked for repetition in `after`, because nothing else here would
    // notice a second entry under such a key.
    return std::none_of(keys.begin(), keys.end(), is_repeated) &&
           std::equal(old_entries.begin(), old_entries.end(), new_entries.begin(), new_entries.end(), same_entry);
}

}  // namespace pdfseal
