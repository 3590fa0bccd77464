#pragma once

#include "sign/sig_engine.h"

namespace pdfseal {

/// Writes the vendor format, version 2: the signature is one annotation. Image annotations are not written.
class PDFSigVemoEngine final : public PDFSigEngine {
public:
    PDFSigVemoEngine(const Document& source, SigSettings settings);
    ~PDFSigVemoEngine() override;

private:
    void write_objects() override;
    /// Gives the other pages their own annotation arrays, then adds the signature to its page's.
    void writePageObject();
    void writeAnnots();
    void writeVEMOAnnot(CObjRef name);
    void write_algorithms();
    void writeSigValueRoom();
    void writeSigRecords();
};

}  // namespace pdfseal
