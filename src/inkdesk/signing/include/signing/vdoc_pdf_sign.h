#pragma once

#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>

#include "framework/main_frame.h"
#include "framework/sign_request.h"
#include "signing/sig_info.h"

class QLInterface;

/// Signs and verifies one PDF, by driving the signing engine and the PDF signature library. For the UI thread.
///
/// A signing calls, in this order: create_sign_engine, check_device, accquireSignImage, pre_signPDF, signPDF.
/// It works on a copy, so the document stays untouched whatever fails. Results are 0 or a code (sign_codes.h).
class VDocPDFSign {
public:
    explicit VDocPDFSign(MHQMainFrame& frame);
    VDocPDFSign(const VDocPDFSign&) = delete;
    VDocPDFSign& operator=(const VDocPDFSign&) = delete;
    ~VDocPDFSign();

    // Signing

    /// `hand` is false for a signature with a USB key. The request must outlive the signing.
    void create_sign_engine(bool hand, SIG_ALG algorithm, SignRequest& request);

    /// These two tell the user when they fail. The image is a GIF, and empty on failure or cancellation.
    bool check_device();
    Bytes accquireSignImage(const PenAttributes& pen);

    /// The photos of the capture as a JSON text; empty when there are none.
    std::string get_sign_photo_array();
    /// The certificate's user id; empty when it cannot be read.
    std::string get_user_id();

    /// Where the image goes for a field of that size, in points. Handwriting is fitted into the field; a key's seal
    /// keeps the size that it has on the screen at `zoom` pixels to the point.
    PDFRect get_image_rect(QPointF centre, QSizeF field, double zoom, bool rotated) const;

    /// Copies the document, and obtains the certificate and the signing time ("yyyyMMddHHmmss+08'00'", or empty when
    /// the machine's clock is to be used).
    uint32_t pre_signPDF(const platform::Path& document, const std::string& signer_name, std::string& time_text);
    uint32_t signPDF(const std::string& time_text, ByteView image, int page, const PDFRect& rect, int alpha);

    /// The signed copy, after `signPDF` has succeeded. It is deleted with this object unless it is released.
    const platform::Path& signed_file() const { return m_work_file.path(); }
    platform::Path release_signed_file() { return m_work_file.release(); }

    // Verifying

    enum class Report { kNever, kIfConfigured, kAlways };

    /// Checks every signature and shows the summary. False only when the document cannot be read.
    bool verify_doc(const platform::Path& path, Report report);
    /// What the last verification found, the earliest signature first.
    const std::vector<SigInfo>& records() const { return m_records; }

    /// Checks one signature against the file as it is now, updates the record and, unless quiet, shows its details.
    bool verifyClickedSig(const platform::Path& path, SigInfo& clicked, bool quiet);

    struct Verdict {
        MSG_LEVEL level;  ///< MSG_SUCCESS or MSG_ERROR
        std::string text;
    };
    /// Judges the newest signature of a file that has just been signed. Shows nothing.
    Verdict verify_one_sig(const platform::Path& path);

private:
    uint32_t make_work_path(ByteView content);
    uint32_t obtain_certificate();
    uint32_t check_cert_validity_onsign();
    /// The event certificate's start in the PDF's style, of UTC+8 with its zone; empty when it cannot be read.
    std::string get_cert_start_time() const;
    uint32_t obtain_signing_time(std::string& time_text);
    void report_capture_failure(uint32_t code);

    std::optional<PDFPrefetch> create_prefetch(ByteView image) const;
    uint32_t describe_signature(PDFSigner& signer, const std::string& time_text, ByteView image) const;
    uint32_t prepare_signer(PDFSigner& signer, const PDFPrefetch& prefetch, int alpha, int page, const PDFRect& rect);
    uint32_t sign_and_save(PDFSigner& signer);

    /// Fills and checks `m_records`. Gives the message for the user when the file cannot be read.
    std::string verify_all(const platform::Path& path);

    const AppConfig& config() const { return m_frame.context().config; }
    MessageBoxHelper& messages() const { return m_frame.context().messages; }

    MHQMainFrame& m_frame;
    std::shared_ptr<void> m_library_log;
    SignRequest* m_request = nullptr;
    std::unique_ptr<QLInterface> m_engine;
    platform::ScopedPath m_work_file;
    std::vector<SigInfo> m_records;
    std::string m_doc_id1;
    std::string m_doc_id2;
    Bytes m_cert;
    bool m_hand = false;
    SIG_ALG m_sig_alg = SIG_ALG_RSA;
    int m_event_cert_len = 0;
};
