#pragma once

#include "error.h"
#include "sign/sig_engine.h"
#include "verify/verification.h"

namespace pdfseal {

/// The caller's bytes. Empty when the pointer is null or the length is not positive.
inline std::string_view given(const char* data, long length) {
    return data && length > 0 ? std::string_view(data, static_cast<size_t>(length)) : std::string_view();
}

using StampSlot = std::shared_ptr<const PDFSigStamp>;

/// Loads a stamp into a slot that is still empty. A filled slot keeps its stamp.
unsigned fill_stamp_slot(StampSlot& slot, std::string_view input);

/// Clears the caller's buffer and copies the text into it; 4 and the length needed when it does not fit.
unsigned copy_text(std::string_view text, char* buffer, int* length);

}  // namespace pdfseal

class PDFPrefetchImpl {
public:
    pdfseal::StampSlot has_plugin_stamp;
    pdfseal::StampSlot no_plugin_stamp;
    std::string certificate;
    std::string public_key;
    DIG_ALG dig_alg = DIG_ALG_SHA1;
    SIG_ALG sig_alg = SIG_ALG_RSA;
};

/// The state behind a PDFSigner or a PDFValidator, and the operations that move it on.
class CPdfSealKitImpl {
public:
    explicit CPdfSealKitImpl(SIG_FMT format) : m_sigFmt(format) {}

    unsigned parseDoc(std::string_view source, const char* password);
    unsigned getDocID(char* id1, int& len1, char* id2, int& len2) const;
    bool is_parsed() const { return m_document != nullptr; }

    unsigned generateOutputDoc();
    /// True from the first attempt to generate that got as far as writing, even if it failed.
    bool has_begun_writing() const { return m_has_begun_writing; }
    /// Null until a document was generated.
    pdfseal::PDFSigEngine* writer() { return m_writer.get(); }

    unsigned verifyDoc();
    /// Null until the document was verified.
    pdfseal::Verification* verification() { return m_verification.get(); }

    pdfseal::SigSettings settings;
    std::shared_ptr<const PDFPrefetchImpl> prefetch;
    pdfseal::StampSlot one_time_stamp;
    int sig_width = 0;
    int sig_height = 0;

private:
    pdfseal::SigSettings completed_settings() const;

    SIG_FMT m_sigFmt;
    bool m_has_begun_writing = false;
    // The last two refer to the first.
    std::unique_ptr<pdfseal::Document> m_document;
    std::unique_ptr<pdfseal::PDFSigEngine> m_writer;
    std::unique_ptr<pdfseal::Verification> m_verification;
};
