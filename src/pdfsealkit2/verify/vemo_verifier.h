#pragma once

#include "verify/verifier.h"

namespace pdfseal {

/// Finds the vendor annotations of one version, page by page, and then those that an earlier revision's pages held
/// and the present ones do not, which cannot stand.
class VendorVerifier : public CPDFSigVerify {
public:
    using CPDFSigVerify::CPDFSigVerify;

    std::vector<PDFSigInfo> verify() final;

protected:
    /// Equal to the format's number, and to /VEMOVer.
    virtual SIG_FMT version() const = 0;
    /// Fills in what is particular to the version. False when the annotation is to have no record.
    virtual bool verifyAnnot(const CObj& annotation, int page_index, PDFSigInfo& record) = 0;

    /// For each page, as the document is now.
    const std::vector<std::vector<CObjRef>>& present_ordinary_annotations() const;

private:
    /// The record of the annotation, if it is a signature of this version met for the first time under its number.
    PDFSigInfo* add_record(const IndirectObject& annotation, int page_index, SignatureNumbers& signatures,
                           std::vector<PDFSigInfo>& records);

    mutable std::vector<std::vector<CObjRef>> m_ordinary_annotations;
};

/// Version 1, which this library reads but does not write.
class CPDFSigVemoVerify final : public VendorVerifier {
public:
    using VendorVerifier::VendorVerifier;

    bool accepts_present_annotations(const PDFSigInfo& record) const override;

private:
    SIG_FMT version() const override { return SIG_FMT_VEMO1; }
    bool verifyAnnot(const CObj& annotation, int page_index, PDFSigInfo& record) override;
    bool doVerifyHash(const SignedRanges& hash_range, ByteView stored_digest);
    bool decodeSigValue(const CObj& annotation, int64_t hash_range_begin, PDFSigInfo& record);
    std::optional<int64_t> checked_document_part(const CObj& range, int64_t hash_range_begin) const;
};

class CPDFSigVemoVerify2 final : public VendorVerifier {
public:
    using VendorVerifier::VendorVerifier;

    bool accepts_present_annotations(const PDFSigInfo& record) const override;

private:
    SIG_FMT version() const override { return SIG_FMT_VEMO2; }
    bool verifyAnnot(const CObj& annotation, int page_index, PDFSigInfo& record) override;
};

}  // namespace pdfseal
