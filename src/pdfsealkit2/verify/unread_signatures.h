#pragma once

#include "model/revision_walk.h"
#include "verify/sig_info.h"

namespace pdfseal {

/// Adds a failing record for each signature that the document holds and the verifiers made none of: a signature
/// field with a value of a kind not known, a signature dictionary under another type of field, a vendor signature of
/// another version. Such a signature may have been edited so as to vanish, and the document then must not read as
/// one whose every signature verifies. Empty signature fields are none.
void add_unread_signatures(const Document& document, const RevisionWalk& walk, SIG_FMT formats,
                           std::vector<PDFSigInfo>& records);

}  // namespace pdfseal
