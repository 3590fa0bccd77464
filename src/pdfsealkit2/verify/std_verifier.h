#pragma once

#include <optional>
#include <unordered_map>

#include "verify/verifier.h"

namespace pdfseal {

/// Finds the standard signatures among the fields that the form lists directly, in that order, and then those that an
/// earlier revision's form listed and the present one does not, which cannot stand.
class CPDFSigStdVerify final : public CPDFSigVerify {
public:
    using CPDFSigVerify::CPDFSigVerify;

    std::vector<PDFSigInfo> verify() override;

private:
    /// A signature object found under its number, and the index of its record, if it has one.
    struct SeenSignature {
        const IndirectObject* signature = nullptr;
        std::optional<size_t> record;
    };
    using SeenSignatures = std::unordered_map<uint32_t, SeenSignature>;

    std::optional<PDFSigInfo> buildSigInfo(const IndirectObject& field, const CObj& signature);
    int page_of(const IndirectObject& field) const;
    void add_unlisted_widgets(SeenSignatures& seen, std::vector<PDFSigInfo>& records);
};

}  // namespace pdfseal
