#include "signing/page_signing.h"

#include "CertPeekUI.h"
#include "common/base64.h"
#include "common/log.h"
#include "common/profiler.h"
#include "signing_run.h"

namespace {

/// Keeps the frame from closing the document, and the view from starting anything else, while dialogs run the event
/// loop in the middle of a step.
class Busy {
public:
    Busy(MHQMainFrame& frame, bool& flag) : m_frame(frame), m_flag(flag) { set(true); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    ~Busy() { set(false); }

private:
    void set(bool busy) {
        m_flag = busy;
        m_frame.send(WM_FRAME_SIGNBUSY, busy);
    }

    MHQMainFrame& m_frame;
    bool& m_flag;
};

class PageSigning final : public IPageSigning {
public:
    explicit PageSigning(VViewPdfCtx& view) : m_view(view), m_document(view.frame()) {}

    std::vector<SignatureMark> signatures() const override {
        std::vector<SignatureMark> marks;
        for (const SigInfo& info : m_document.records())
            marks.push_back({info.page + 1, {info.rect.l, info.rect.b, info.rect.r, info.rect.t}, info.verified});
        return marks;
    }

    void verify_document(const std::string& path, const std::string& mark) override {
        m_document.verify_doc(path, mark.empty() ? VDocPDFSign::Report::kIfConfigured : VDocPDFSign::Report::kNever);
        m_view.viewport()->update();
    }

    void verify_document_command() override {
        if (path().empty())
            warn("无法验证PDF，");
        else
            VDocPDFSign(m_view.frame()).verify_doc(path(), VDocPDFSign::Report::kAlways);
    }

    void verify_sig_at(int index) override { checked_again(index, false); }

    void view_cert(int index) override {
        const Bytes certificate = base64_decode(checked_again(index, true).cert_b64);
        if (certificate.empty()) {
            QZ_LOG(kError) << "cert is empty, cannot be viewed";
            warn("证书内容为空，无法查看证书！");
            return;
        }
        const Busy busy(m_view.frame(), m_busy);
        const int length = static_cast<int>(certificate.size());
        if (AW_ShowCertPeekUI(m_view.context().main_window, certificate.data(), length) == kCertPeekInvalidCertificate)
            warn("无效的安全证书！");
    }

    void sign_from_page(int field) override {
        QZProfiler profiler("VViewPdfCtx::sign_from_page");
        std::vector<SigSetting>& fields = m_view.request().sign_fields;
        if (m_busy || field < 0 || field >= std::ssize(fields))
            return;
        const Busy busy(m_view.frame(), m_busy);
        if (!start(field, true))
            return;
        profiler.checkpoint("after get_sign_image");

        const int page = m_view.request().get_sig_page(field);
        const PDFRect edges = m_view.request().get_sig_pdf_rect(field);
        const QRectF area(QPointF(edges.l, edges.b), QPointF(edges.r, edges.t));
        if (finish(page, area.center(), m_view.is_page_rotated(page) ? area.size().transposed() : area.size()))
            fields.erase(fields.begin() + field);
    }

    void sign_from_toolbar(bool handwritten) override {
        if (m_busy)
            return;
        const Busy busy(m_view.frame(), m_busy);
        if (!start(SigningRun::kNoField, handwritten))
            return;
        const MouseMode mode = handwritten ? MouseMode::kPlaceHandwriting : MouseMode::kPlaceKeySignature;
        if (m_view.mouse_modes().EnterStampMode(mode, m_run->prepared_image()))
            m_view.window()->activateWindow();
        else
            m_run.reset();
    }

    void place_signature(int page, PagePoint centre, bool) override {
        if (m_busy || !m_run)
            return;
        const Busy busy(m_view.frame(), m_busy);
        QZ_LOG(kInfo) << "签名中心点：x = " << centre.x << ", y = " << centre.y;
        const SignRequest& request = m_view.request();
        finish(page, {centre.x, centre.y},
               QSizeF(request.get_sig_width(SigningRun::kNoField), request.get_sig_height(SigningRun::kNoField)));
    }

    void cancel_signing() override {
        if (!m_busy)
            abandon();
    }

private:
    bool start(int field, bool handwritten) {
        m_view.mouse_modes().set(MouseMode::kPan);
        if (!m_run.emplace(m_view, field, handwritten).prepare_signing())
            m_run.reset();
        return m_run.has_value();
    }

    bool finish(int page, QPointF centre, QSizeF field) {
        const bool is_signed = m_run->pro_sign_image(page, m_run->sign_image_rect(page, centre, field));
        m_run.reset();
        if (!is_signed)
            abandon();
        return is_signed;
    }

    void abandon() {
        QZ_LOG(kInfo) << "cancel signing process...";
        m_run.reset();
        m_view.mouse_modes().set(MouseMode::kPan);
        m_view.frame().send(WM_FRAME_SWITCHBACK);
    }

    /// The signature as the file holds it now; an empty record for an index that names none.
    SigInfo checked_again(int index, bool quiet) {
        if (index < 0 || index >= std::ssize(m_document.records()))
            return {};
        SigInfo info = m_document.records()[static_cast<size_t>(index)];
        VDocPDFSign(m_view.frame()).verifyClickedSig(path(), info, quiet);
        return info;
    }

    const std::string& path() const { return m_view.document().GetPath(); }
    void warn(const std::string& text) const { m_view.context().messages.show_message_level3(text); }

    VViewPdfCtx& m_view;
    /// Holds the records of the verification that was made when the document was opened.
    VDocPDFSign m_document;
    std::optional<SigningRun> m_run;
    bool m_busy = false;
};

}  // namespace

std::unique_ptr<IPageSigning> make_page_signing(VViewPdfCtx& view) {
    return std::make_unique<PageSigning>(view);
}
