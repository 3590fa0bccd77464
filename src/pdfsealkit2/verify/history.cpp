/*
 * Accepts a signed document only if each revision after the signed one is a permitted update. The
 * "startxref" before the signed end gives the revision to start from, and each update must begin
 * where the one before it ended. Verdicts are kept across calls, so a second signature can reuse
 * those reached for the first. For a new verdict the layout is checked before the changes, because
 * only the layout gives the end by which a signature made in that update is found.
 */
#include "verify/history.h"

#include <algorithm>

#include "log.h"
#include "verify/update_rules.h"

namespace pdfseal {
History::History(const Document& document, const std::vector<PDFSigInfo>& records)
    : m_document(document), m_survey(document) {
    for (const PDFSigInfo& record : records) {
        // A broken signature is left out here, so it can vouch for no update. The map points into
        // the caller's vector, which must not grow while this object is in use.
        if (record.state != PDFValidator::kStateBroken)
            m_signatures_by_end.emplace(record.lastEOF, &record);
    }
}

bool History::has_only_permitted_updates_after(int64_t lastEOF) {
    const CInputStream& input = m_document.input();
    std::optional<int64_t> eof = endsWithEOF(input, lastEOF);
    const std::optional<size_t> signed_revision = eof ? getHistoryVersion(*eof) : std::nullopt;
    if (!signed_revision)
        return refused("Cannot parse the history version!", "lastEOF", lastEOF);
    if (m_survey.reach_of({m_document, *signed_revision}) > *eof)
        return refused("The signed version reaches into what was added later!", "lastEOF", lastEOF);

    if (*signed_revision == m_document.current().index())
        writeMessage(LogTag::kInfo, "There is no update after the sig!");
    for (size_t revision = *signed_revision + 1; revision <= m_document.current().index(); ++revision) {
        // With revisions 0 to 2 and signatures on 0 and 1, the second call finds revision 2
        // already judged, provided both calls arrive at it from the same offset.
        const std::pair key(revision, *eof);
        if (!m_verdicts.contains(key))
            m_verdicts.emplace(key, judged_update_end(revision, *eof));
        // An empty verdict is a stored refusal, so later calls refuse without judging again.
        eof = m_verdicts[key];
        if (!eof)
            return false;
    }
    if (end_of_ignored_tail(input, *eof, input.size()) != input.size())
        return refused("Find content that no xref describes after the sig!", "offset", *eof);
    return true;
}

/// The revision that a reader finds who is given only the bytes up to there.
std::optional<size_t> History::getHistoryVersion(int64_t lastEOF) const {
    const std::optional<int64_t> offset = findStartXRef(m_document.input(), lastEOF);
    const std::vector<XRefSection>& sections = m_document.file_info().sections();
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const XRefSection& section) { return section.offset == offset; });
    return found == sections.end() ? std::nullopt : std::optional(static_cast<size_t>(found - sections.begin()));
}

std::optional<int64_t> History::judged_update_end(size_t revision, int64_t begin) {
    std::vector<const XRefEntry*> loaded;
    m_document.note_loads(&loaded);
    std::optional<int64_t> end;
    try {
        end = permitted_update_end(revision, begin);
    } catch (...) {
        // The list is local to this call, so the document must let go of it on this path too.
        m_document.note_loads(nullptr);
        throw;
    }
    m_document.note_loads(nullptr);
    // Frees what the previous verdict loaded and keeps this list for the next one. After an
    // exception the older list stays in place.
    m_document.forget(std::exchange(m_loaded_for_last, std::move(loaded)));
    return end;
}

std::optional<int64_t> History::permitted_update_end(size_t revision, int64_t begin) const {
    const Revision before(m_document, revision - 1);
    const Revision after(m_document, revision);
    const std::vector<Change> changes = collectUpdatedObjects(before, after);
    const std::optional<int64_t> end = checked_update_end(m_document, after, changes, begin);
    if (!end)
        return std::nullopt;
    const PDFSigInfo* signature = signature_that_ends({begin, *end});
    // Version 1 signs the document before its update, and covers the rest of that update only with a digest under a
    // key that every signer has: it vouches for nothing in the update but its own annotation.
    const bool vouches = signature && signature->format != SIG_FMT_VEMO1;
    if (has_only_permitted_changes(
            {m_document, m_survey, before, after, changes, signature ? signature->object : nullptr, vouches}))
        return end;
    return std::nullopt;
}

/// The signature must also cover everything before the update. A copy of an older signature does not.
const PDFSigInfo* History::signature_that_ends(Span update) const {
    const auto last =
        m_signatures_by_end.upper_bound(end_of_ignored_tail(m_document.input(), update.end, m_document.input().size()));
    for (auto found = m_signatures_by_end.lower_bound(update.end); found != last; ++found) {
        // For an update from 1000 to 1500, a signature whose unbroken_end is 900 is passed over,
        // since bytes 900 to 999 are not vouched for.
        if (found->second->unbroken_end >= update.begin && !found->second->is_dropped)
            return found->second;
    }
    return nullptr;
}

}  // namespace pdfseal
