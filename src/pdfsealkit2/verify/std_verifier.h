#pragma once

#include <optional>

#include "verify/verifier.h"

namespace pdfseal {

/// Finds the standard signatures among the fields that the form lists directly, in that order, and then those that an
/// earlier revision's form listed and the present one does not, which cannot stand.
class CPDFSigStdVerify final : public CPDFSigVerify {
public:
    using CPDFSigVerify::CPDFSigVerify;

    std::vector<PDFSigInfo> verify() override;

private:
    std::optional<PDFSigInfo> buildSigInfo(const IndirectObject& field, const CObj& signature);
    int page_of(const IndirectObject& field) const;
    void add_unlisted_widgets(SignatureNumbers& signatures, std::vector<PDFSigInfo>& records);
};

}  // namespace pdfseal
