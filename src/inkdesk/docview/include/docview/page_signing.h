#pragma once

#include <string>
#include <vector>

#include "pdfengine/page_geometry.h"

/// Where a signature of the document is shown, and whether it held when it was last verified.
struct SignatureMark {
    int page = 0;  ///< from 1
    PageBox rect;
    bool valid = false;
};

/// All that the page view knows of signing and verifying. It reports what the user has asked for; the other side
/// steers it back through VViewPdfCtx's public functions.
class IPageSigning {
public:
    virtual ~IPageSigning() = default;

    /// Asked at every paint and mouse move. A signature's `index` below is its place in this list.
    virtual std::vector<SignatureMark> signatures() const = 0;

    /// The document has just been opened. `mark` is not empty when it is the copy that has just been signed.
    virtual void verify_document(const std::string& path, const std::string& mark) = 0;
    /// The command "验证文档".
    virtual void verify_document_command() = 0;
    /// A click on a signature, or "验证签名" in its menu.
    virtual void verify_sig_at(int index) = 0;
    virtual void view_cert(int index) = 0;

    /// A click or a pen tap on one of the request's sign fields. No second one is reported until this returns.
    virtual void sign_from_page(int field_index) = 0;
    /// The commands "手写签名" and "UKey签名". They lead to VViewPdfCtx::EnterStampMode.
    virtual void sign_from_toolbar(bool handwritten) = 0;
    /// The click that ends stamp mode. The view is back in pan mode by now.
    virtual void place_signature(int page, PagePoint centre, bool handwritten) = 0;
    /// Escape, whether or not a signing is under way.
    virtual void cancel_signing() = 0;
};
