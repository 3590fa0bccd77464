#pragma once

#include <array>

#include "model/document.h"

namespace pdfseal {

/// What a verifier found out about one signature.
struct PDFSigInfo {
    SIG_FMT format = SIG_FMT_STD;
    MSG_FMT iMsgFmt = MSG_FMT_PKCS1;
    SIG_ALG iSigAlg = SIG_ALG_RSA;
    DIG_ALG iDigAlg = DIG_ALG_SHA1;
    int state = PDFValidator::kStateBroken;

    std::string value_block;
    std::string time;
    std::string note;
    std::string extend_note;
    std::string location;
    std::string reason;
    std::string contact;
    std::string title;

    int sig_attr = 0;
    int page = -1;
    PDFRect rect;
    std::array<int, 4> byte_range{};
    int original_length = 0;

    /// The annotation or the field.
    const IndirectObject* object = nullptr;
    /// Where the signed revision ends.
    int64_t lastEOF = 0;
    /// The signature vouches for every byte before this offset.
    int64_t unbroken_end = 0;
    /// Found only in an earlier revision: a later update has taken it out of the document.
    bool is_dropped = false;
};

}  // namespace pdfseal
