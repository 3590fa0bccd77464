#pragma once

#include <map>

#include "model/object_survey.h"
#include "verify/sig_info.h"

namespace pdfseal {

/// Decides whether a document is still what was signed, by judging each update since, one after the other.
/// An update is judged once, however many signatures lie before it.
class History {
public:
    /// The document and the records must outlive this object.
    History(const Document& document, const std::vector<PDFSigInfo>& records);

    /// `lastEOF` is where the signed bytes end.
    bool has_only_permitted_updates_after(int64_t lastEOF);

private:
    std::optional<size_t> getHistoryVersion(int64_t lastEOF) const;
    /// The end of the update that makes this revision, if it starts at `begin` and is permitted.
    /// Judges the update, and forgets what was loaded for the one judged before it: a document signed many times
    /// holds a longer form in each revision, and keeping every revision's would take memory that grows faster than
    /// the file.
    std::optional<int64_t> judged_update_end(size_t revision, int64_t begin);
    std::optional<int64_t> permitted_update_end(size_t revision, int64_t begin) const;
    const PDFSigInfo* signature_that_ends(Span update) const;

    const Document& m_document;
    ObjectSurvey m_survey;
    std::multimap<int64_t, const PDFSigInfo*> m_signatures_by_end;
    /// By revision and the end of the "%%EOF" before it: the end of its own, or nothing when it is not permitted.
    std::map<std::pair<size_t, int64_t>, std::optional<int64_t>> m_verdicts;
    /// The objects that judging the last update loaded: the next update may need them as its state before.
    std::vector<const XRefEntry*> m_loaded_for_last;
};

}  // namespace pdfseal
