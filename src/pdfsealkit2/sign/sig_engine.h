#pragma once

#include "model/range_digest.h"
#include "sign/appearance.h"
#include "sign/sig_settings.h"

namespace pdfseal {

/// What the writers of both formats share. The output is the source, which is never copied into memory, followed by
/// an update with room for the signature value. Failures are thrown as PDFError.
class PDFSigEngine {
public:
    virtual ~PDFSigEngine() = default;

    /// Runs once, and before everything else.
    void generateOutputDoc();

    SignedRanges ranges() const { return {{0, m_sigRange1}, {m_sigRange2, m_update.position()}}; }
    int64_t content_size() const { return m_update.position() - m_sigRange2 + m_sigRange1; }
    void getDocContent(char* into) const;
    Bytes computeDocHash() const;

    unsigned addSignature(std::string_view value);

    int64_t output_size() const;
    void saveToMemory(char* into) const;
    unsigned saveToDiskFile(const platform::Path& path) const;

protected:
    PDFSigEngine(const Document& source, SigSettings settings);

    /// Writes all objects of the signature, calling `write_room` and `write_range` once each.
    virtual void write_objects() = 0;
    /// What is stored in the room for a signature value.
    virtual std::string stored_form(std::string_view value) const { return std::string(value); }

    /// Reserves room for that many bytes as a hexadecimal string.
    void write_room(size_t size);
    /// Writes the signed range after `opening`, the key and "[0 ". Its last number is filled in when the update is
    /// complete.
    void write_range(std::string_view opening);
    /// The room for a PKCS#7 value. An event certificate is large, as it holds the evidence of the signing.
    size_t pkcs7_room(bool has_event_certificate, size_t extra = 0) const;

    std::string extends_entry() const;
    std::string file_length_entry() const;
    std::string flag_entry() const;

    /// Gives each page whose annotations are not yet an object of their own such an object, unless `is_left_out`.
    /// Later signatures then need not rewrite any page.
    void give_pages_own_annots(const std::function<bool(size_t page_index)>& is_left_out);

    const Document& source() const { return m_source; }
    const SigSettings& settings() const { return m_settings; }
    size_t page_index() const { return m_sigPage; }
    const CPages& page() const { return m_source.pages()[m_sigPage]; }
    IncrementalUpdate& update() { return m_update; }
    AppearanceWriter appearances() { return {m_update, m_settings.alpha}; }

private:
    void writeRealByteRange();
    void require_unchanged_source() const;
    /// The update's bytes before and after the room.
    std::pair<std::string_view, std::string_view> signed_parts_of_update() const;

    const Document& m_source;
    SigSettings m_settings;
    size_t m_sigPage;
    IncrementalUpdate m_update;
    /// Where the room for the value starts, at its "<", and ends, just after its ">".
    int64_t m_sigRange1 = 0;
    int64_t m_sigRange2 = 0;
    int64_t m_range_placeholder = 0;
};

}  // namespace pdfseal
