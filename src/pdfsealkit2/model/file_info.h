#pragma once

#include "model/object.h"

namespace pdfseal {

struct XRefEntry {
    CObjRef name;
    int64_t offset = 0;
    bool in_use = false;
    /// The index of the section that lists it.
    size_t revision = 0;
};

/// One "xref" table with its trailer.
struct XRefSection {
    /// What "startxref" or /Prev gave for it.
    int64_t offset = 0;
    /// From "xref" to the end of the trailer's dictionary.
    Span span;
    std::vector<XRefEntry> entries;
    CObj trailer;
    /// False when a detail that does not matter to us is wrong: a viewer may then read the file differently.
    bool is_regular = true;
};

/// Readers look for "startxref" in the last 1024 bytes. Beyond that they rebuild the table from whatever objects they
/// find, so a longer tail after the end is never passed over.
constexpr int64_t kLongestTail = 960;

/// Where the bytes after a "%%EOF" that ends at `eof` stop being what every reader passes over, and `end` at most: the
/// rest of the mark's line, padding and comment lines. A comment that names what readers look for at the end or when
/// they repair a file ("startxref", a table, a trailer, an object or a stream) is not passed over.
int64_t end_of_ignored_tail(const CInputStream& input, int64_t eof, int64_t end);

/// Where the first "%%EOF" ends that only an ignored tail follows in the first `size` bytes, padding at their end
/// left out; nothing when there is none in the last `kLongestTail` bytes before that padding.
std::optional<int64_t> endsWithEOF(const CInputStream& input, int64_t size);

/// The number after the last "startxref" before `end`.
std::optional<int64_t> findStartXRef(const CInputStream& input, int64_t end);

/// The cross-reference sections of a file. Each makes a revision: 0 is the oldest, and a revision sees the entries of
/// its own section over those of the older ones. Only classic tables are read.
class CFileInfo {
public:
    /// Follows the chain from the last "startxref". A malformed section ends it, so there may be no section at all.
    /// Throws PDFError: 114 for what is no table or a chain that loops, 106 for a hybrid file, 100 beyond the end.
    CFileInfo(const CInputStream& input, int64_t eof);

    const std::vector<XRefSection>& sections() const { return m_sections; }

    /// Null when the object is free or unknown in that revision.
    const XRefEntry* find(uint32_t number, size_t revision) const;

    /// From the newest trailer that has the key, up to that revision.
    const CObj& trailer_value(std::string_view key, size_t revision) const;

    /// The lowest object number above all that the file uses or has set aside.
    int64_t first_unused_number() const;

private:
    void index_entries();

    std::vector<XRefSection> m_sections;
    /// By object number, and the newest first.
    std::vector<const XRefEntry*> m_index;
};

}  // namespace pdfseal
