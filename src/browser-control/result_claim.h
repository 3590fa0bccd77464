#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"

/// Whose a result file is. The control instances of a process share one result file, and the reader, which serves
/// the starts of every instance in turn, leaves in it the result of one of them, with that start's DocID. Each result
/// goes to the instance that waits for a result of its DocID, and no two instances wait for the same DocID at once:
/// every other instance, whatever DocID or mode it uses, finds nothing there and deletes nothing, and a later start
/// of another instance takes no result away from the one before.
namespace result_claim {

using Owner = uint64_t;

/// A new instance's name, never 0 and never given twice in a process.
Owner new_owner();

/// A start of `owner` waits for the result of `doc_id` (not empty), in place of whatever it waited for before. A
/// result that lies there already stays whose it was. False, and nothing changes, when another instance waits for a
/// result of that DocID already, or when one went away while it waited and the start `hands_request` not to the
/// reader, which may still serve that request and leave its result.
bool wait_for(const platform::Path& file, Owner owner, const std::string& doc_id, bool hands_request);

/// The reader serves none of the requests made before: it took a later one, for it leaves only the result of its
/// latest request, or no reader runs. A result no longer comes for an instance that went away.
void earlier_requests_end(const platform::Path& file);

/// The instance waits for nothing any more: it went away, or its start failed. A result left for it stays its own.
void stop_waiting(Owner owner);

/// An instance that goes away: it waits for nothing, and a result left for it is nobody's, as is the result of the
/// request it waited for, which the reader may still serve; until that comes, its DocID is waited for by nobody.
void give_up(Owner owner);

/// Whether the file is there and for `owner`.
bool is_for(const platform::Path& file, Owner owner);

/// The text of the file when it is for `owner` and can be read, and the file is deleted; the instance's wait has
/// ended then. Nothing, and nothing deleted, when it is another's.
std::optional<Bytes> take(const platform::Path& file, Owner owner);

/// The DocID in a result text, when the text is one that can be read.
std::optional<std::string> doc_id_of(const Bytes& text);

}  // namespace result_claim
