#pragma once

#include "verify/verifier.h"

namespace pdfseal {

/// Finds the standard signatures among the fields that the form lists directly, in that order.
class CPDFSigStdVerify final : public CPDFSigVerify {
public:
    using CPDFSigVerify::CPDFSigVerify;

    std::vector<PDFSigInfo> verify() override;

private:
    std::optional<PDFSigInfo> buildSigInfo(const IndirectObject& field, const CObj& signature);
    int page_of(const IndirectObject& field) const;
};

}  // namespace pdfseal
