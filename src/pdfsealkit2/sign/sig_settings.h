#pragma once

#include <vector>

#include "PdfSealKit2.h"
#include "stamp/stamp.h"

namespace pdfseal {

/// A copy of the caller's ImageAnnot.
struct ImageAnnotation {
    std::string gif;
    int type = 0;
    PDFRect rect;
    int page = 0;
};

/// Everything that shapes one signature.
struct SigSettings {
    /// As the caller counts: from 1, or backwards from -1.
    int page = 0;
    PDFRect rect;
    unsigned flag = 4;
    unsigned alpha = 100;
    int sig_attr = 4;

    MSG_FMT msg_fmt = MSG_FMT_PKCS7;
    SIG_TYPE sig_type = SIG_TYPE_DEFAULT;
    int event_cert_size = 0;
    bool save_full = true;

    std::string location;
    std::string reason;
    std::string contact;
    std::string external_time;
    std::string extend_note;
    std::vector<ImageAnnotation> image_annots;

    // Taken from the prefetch object when the document is generated.
    DIG_ALG dig_alg = DIG_ALG_SHA1;
    SIG_ALG sig_alg = SIG_ALG_RSA;
    std::string certificate;  ///< only for PKCS#1
    std::shared_ptr<const PDFSigStamp> stamp;
    std::shared_ptr<const PDFSigStamp> no_plugin_stamp;

    bool uses_one_time_image() const { return (sig_attr & 0b11) != 0; }
};

/// Also true of a rectangle that no PDF could hold.
bool is_empty(const PDFRect& rect);

}  // namespace pdfseal
