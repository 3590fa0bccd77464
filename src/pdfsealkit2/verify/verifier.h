#pragma once

#include <unordered_map>

#include "model/range_digest.h"
#include "model/revision_walk.h"
#include "verify/sig_info.h"

namespace pdfseal {

/// Signatures by object number, met from the newest revision to the oldest. A number met again with another
/// signature held that one before: the signature that it holds now was put in its place later, and the one that was
/// there is gone. The newer one then cannot stand.
class SignatureNumbers {
public:
    /// True when the number is met for the first time, so that its signature is to be read. When it held another
    /// signature before, the record of the one met first is marked broken.
    bool first_meeting(const IndirectObject& signature, std::vector<PDFSigInfo>& records);
    /// The signature met first under its number has this record among `records`.
    void recorded(const IndirectObject& signature, size_t record) { m_met[signature.name.number].record = record; }

private:
    struct Met {
        const IndirectObject* signature = nullptr;
        std::optional<size_t> record;
    };
    std::unordered_map<uint32_t, Met> m_met;
};

/// Finds the signatures of one format. It computes their digests, and leaves the public-key work to the caller.
class CPDFSigVerify {
public:
    CPDFSigVerify(const Document& document, const RevisionWalk& walk, RangeDigester& digester)
        : m_document(document), m_walk(walk), m_digester(digester) {}
    virtual ~CPDFSigVerify() = default;

    /// A signature that cannot be understood has no record, and the log says why.
    virtual std::vector<PDFSigInfo> verify() = 0;

    /// What the format itself demands of later updates, beyond the rules that hold for all formats.
    virtual bool accepts_present_annotations(const PDFSigInfo&) const { return true; }

protected:
    /// Where a signature's parts stand in its dictionary.
    struct SignedParts {
        const CObj& range;
        const CObj& value;
        std::string_view certificate;
    };

    /// A record with what annotations and fields have in common.
    PDFSigInfo new_record(SIG_FMT format, const IndirectObject& object) const;

    /// Judges the range, which gives the state, and assembles the value block around `value`.
    void complete(PDFSigInfo& record, const SignedParts& parts, std::string_view value);

    /// The state of a sound signature whose range ends at `lastEOF`.
    int state_for(int64_t lastEOF) const;

    const Document& document() const { return m_document; }
    const RevisionWalk& walk() const { return m_walk; }
    RangeDigester& digester() { return m_digester; }

private:
    std::optional<SignedRanges> checked_ranges(const SignedParts& parts) const;

    const Document& m_document;
    const RevisionWalk& m_walk;
    RangeDigester& m_digester;
};

/// The first byte, the three lengths (each as a count of digits and the digits), and the three items.
std::string value_block(char first_byte, std::string_view digest, std::string_view certificate, std::string_view value);

}  // namespace pdfseal
