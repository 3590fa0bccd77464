#pragma once

#include "evidence.h"

namespace ql {

/// Reads and deletes the file in which another program has left the evidence media of a document.
/// Throws a Failure when it is missing or cannot be understood.
MediaDigests take_shared_media(const std::string& doc_id);

}  // namespace ql
