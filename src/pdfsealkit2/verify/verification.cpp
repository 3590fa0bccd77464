/*
 * Runs the verifiers of the chosen formats over a document, and later judges whether what follows
 * a given signature is permitted. The constructor gathers the records into one list, on which the
 * history is built when first needed. The verifiers share one revision walk and one digester, and
 * are kept because the update check turns again to the one of the record's format.
 */
#include "verify/verification.h"

#include "log.h"
#include "verify/std_verifier.h"
#include "verify/unread_signatures.h"
#include "verify/vemo_verifier.h"

namespace pdfseal {

Verification::Verification(const Document& document, SIG_FMT formats)
    : m_document(document), m_walk(document), m_digester(document.input()) {
    const PDFSigTraceScope trace("CPdfSealKitImpl::initPDFVerify");
    if (formats & SIG_FMT_VEMO1)
        m_verifiers[SIG_FMT_VEMO1] = std::make_unique<CPDFSigVemoVerify>(document, m_walk, m_digester);
    if (formats & SIG_FMT_VEMO2)
        m_verifiers[SIG_FMT_VEMO2] = std::make_unique<CPDFSigVemoVerify2>(document, m_walk, m_digester);
    if (formats & SIG_FMT_STD)
        m_verifiers[SIG_FMT_STD] = std::make_unique<CPDFSigStdVerify>(document, m_walk, m_digester);

    // The map goes by the numeric order of its keys, so the format constants and not the
    // insertions above decide the order of the records.
    for (const auto& [format, verifier] : m_verifiers) {
        for (PDFSigInfo& record : verifier->verify())
            m_records.push_back(std::move(record));
    }
    // It is handed the records found so far, so it has to follow the verifiers.
    add_unread_signatures(document, m_walk, formats, m_records);
}

bool Verification::verifySigUpdate(const PDFSigInfo& record) {
    const CInputStream& input = m_document.input();
    // Version 1 signs the document before its update; the rest of that update it covers only with a digest under a
    // key that every signer has, so its own update is judged like any that follows.
    const int64_t lastEOF = record.format == SIG_FMT_VEMO1 ? record.unbroken_end : record.lastEOF;
    if (record.state == PDFValidator::kStateBroken || lastEOF <= 0 || lastEOF > input.size())
        return refused("The hash range or file length wrong", "lastEOF", lastEOF);
    if (record.is_dropped)
        return refused("The sig is no longer in the doc!", "ObjNo", record.object->name.number);

    if (lastEOF == input.size()) {
        writeMessage(LogTag::kInfo, "The sig is the last sig in the doc!");
    } else {
        if (!m_history)
            m_history.emplace(m_document, m_records);
        if (!m_history->has_only_permitted_updates_after(lastEOF) ||
            !m_verifiers.at(record.format)->accepts_present_annotations(record))
            return false;
    }
    // Asked last so that it also covers the reads made by the checks above.
    return input.is_unchanged() || refused("The file was written to while it was being verified!");
}

}  // namespace pdfseal
