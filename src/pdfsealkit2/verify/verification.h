#pragma once

#include "verify/history.h"
#include "verify/verifier.h"

namespace pdfseal {

/// The signatures of one document in the chosen formats: version 1 first, then version 2, then the standard ones.
/// A signature of a format that was not chosen is a change like any other; one of a chosen format that none of them
/// can read is recorded as broken.
class Verification {
public:
    Verification(const Document& document, SIG_FMT formats);

    const std::vector<PDFSigInfo>& getSigInfos() const { return m_records; }

    /// Whether only permitted changes follow the signature.
    bool verifySigUpdate(const PDFSigInfo& record);

private:
    const Document& m_document;
    RevisionWalk m_walk;
    RangeDigester m_digester;
    std::map<SIG_FMT, std::unique_ptr<CPDFSigVerify>> m_verifiers;
    std::vector<PDFSigInfo> m_records;
    /// Made when the first update has to be judged.
    std::optional<History> m_history;
};

}  // namespace pdfseal
