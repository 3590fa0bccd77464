#pragma once

#include "model/document.h"

namespace pdfseal {

/// An object as one update has changed it.
struct Change {
    uint32_t number;
    /// Null when the object is new.
    const XRefEntry* before;
    /// Null when it was freed.
    const XRefEntry* after;
};

/// The difference between the two tables, by object number. `after` is the revision that follows `before`.
std::vector<Change> collectUpdatedObjects(const Revision& before, const Revision& after);

/// Goes through the bytes of one update from `begin`, and gives the end of its "%%EOF".
///
/// Nothing unless they are exactly the changed objects, the table that lists them and its trailer, all well-formed.
/// Viewers read around damage, each in its own way, so a damaged update could show them what we have not judged.
std::optional<int64_t> checked_update_end(const Document& document, const Revision& revision,
                                          const std::vector<Change>& changes, int64_t begin);

/// The first byte from there on that is not padding, or the end of the file.
int64_t skip_padding(const CInputStream& input, int64_t position);

}  // namespace pdfseal
