#pragma once

#include "model/range_digest.h"
#include "verify/sig_info.h"

namespace pdfseal {

/// Finds the signatures of one format. It computes their digests, and leaves the public-key work to the caller.
class CPDFSigVerify {
public:
    CPDFSigVerify(const Document& document, RangeDigester& digester) : m_document(document), m_digester(digester) {}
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
    RangeDigester& digester() { return m_digester; }

private:
    std::optional<SignedRanges> checked_ranges(const SignedParts& parts) const;

    const Document& m_document;
    RangeDigester& m_digester;
};

/// The first byte, the three lengths (each as a count of digits and the digits), and the three items.
std::string value_block(char first_byte, std::string_view digest, std::string_view certificate, std::string_view value);

}  // namespace pdfseal
