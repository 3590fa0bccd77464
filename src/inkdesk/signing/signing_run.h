#pragma once

#include "docview/vview_pdf_ctx.h"
#include "signing/vdoc_pdf_sign.h"
#include "stamp_picture.h"

/// One signature in the making: `prepare_signing` captures it, and `pro_sign_image` puts it on a page.
/// Each step tells the user what went wrong.
class SigningRun {
public:
    static constexpr int kNoField = -1;

    SigningRun(VViewPdfCtx& view, int field_index, bool handwritten);

    /// The algorithm, the device, the picture and the photos. False when there is nothing to sign with.
    bool prepare_signing();
    const Bytes& prepared_image() const { return m_prepared; }

    /// Where the picture goes when it is centred on that point of the page.
    PDFRect sign_image_rect(int page, QPointF centre, QSizeF field) const;

    /// Signs, records the result, and hands the signed file to the frame.
    bool pro_sign_image(int page, const PDFRect& rect);

private:
    std::optional<SIG_ALG> chosen_algorithm() const;
    bool take_photos();
    bool make_preview();

    bool sign_and_reopen(int page, const PDFRect& rect, const std::string& time_text, const Bytes& image);
    void store_sign_result(const Bytes& image);
    bool submit_signed_pdf() const;
    void report_sign_error(uint32_t code) const;
    void export_pages() const;

    SignRequest& request() const { return m_view.request(); }
    void warn(const std::string& text) const { m_view.context().messages.show_message_level3(text); }

    VViewPdfCtx& m_view;
    int m_field;
    bool m_handwritten;
    VDocPDFSign m_workflow;
    StampPicture m_stamp;
    Bytes m_captured;
    Bytes m_prepared;
    std::vector<ResultMedia> m_photos;
};
