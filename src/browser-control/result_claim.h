#pragma once

#include <cstdint>

#include "platform/file.h"

/// Whose a result file is. The control instances of a process share one result file, and the reader leaves in it
/// the result of the request that it serves: the one whose start launched it last, as a later start hands its request
/// to the running reader. A result goes only to the instance of that start; every other instance, whatever DocID or
/// mode it uses, finds nothing there and deletes nothing.
namespace result_claim {

using Owner = uint64_t;

/// A new instance's name, never 0 and never given twice in a process.
Owner new_owner();

/// After a start that launched the reader: the file is for `owner` from now on. A result that lies there already
/// stays with the instance whose request it ends.
void take_over(const platform::Path& file, Owner owner);

/// After a start that launched nothing but waits for a result all the same: the file becomes `owner`'s only when no
/// other instance waits for one.
void claim_if_free(const platform::Path& file, Owner owner);

/// An instance that goes away gives up its claim; a result left for it is then nobody's.
void give_up(Owner owner);

/// Whether the file is there and for `owner`.
bool is_for(const platform::Path& file, Owner owner);

}  // namespace result_claim
