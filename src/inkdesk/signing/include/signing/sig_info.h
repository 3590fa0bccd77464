#pragma once

#include <array>
#include <string>

#include "PdfSealKit2.h"
#include "platform/bytes.h"

/// How the key of a signature came to be: the value of /SigAttr.
enum SigAttribute : int { kKeySignature = 0, kEventCertificate = 1, kPadKey = 2 };

/// One signature of a PDF as the reader keeps it. Texts are UTF-8; Bytes are as the file holds them.
struct SigInfo {
    PDFRect rect;
    std::string signer;  ///< from the certificate, once checked
    Bytes note;
    Bytes ext_note;
    std::string sig_time;
    std::string ts_time;        ///< the fourteen digits of the time stamp, once checked; empty without one
    std::string cert_ext_data;  ///< the evidence JSON, once checked
    std::string distrust;       ///< once checked, a sentence that says why its certificate is not trusted, or empty
    Bytes sig_value;
    std::string cert_b64;
    Bytes digest;
    int sig_fmt = 0;
    int sig_alg = 0;
    /// Broken until the library says otherwise.
    int state = PDFValidator::kStateBroken;
    Bytes reason;
    Bytes location;
    Bytes contact;
    Bytes title;
    int index = 0;  ///< in the validator
    int page = 0;   ///< counts from 0
    int sig_attr = 0;
    bool verified = false;
    int msg_fmt = 0;
    std::array<int, 4> byte_range{};
    int orig_len = 0;

    /// Where the signed part of the file ends.
    int64_t signed_end() const { return int64_t{byte_range[2]} + byte_range[3]; }
};

/// Fills `digest`, `cert_b64` and `sig_value` from a value block. False, with none of them set, when it is malformed.
bool split_value_block(ByteView block, SigInfo& info);

/// `sig_time` as "2024-05-06 09:10:11" in UTC+8; empty when it cannot be read.
std::string shown_sig_time(const SigInfo& info);

/// The time stamp's time, or else the signing time, in seconds since 1970; 0 when it cannot be read.
int64_t get_sig_time(const SigInfo& info);

/// The bytes that the range covers. Empty unless its two parts lie inside the file, one after the other.
Bytes read_byte_range_data(ByteView file, const std::array<int, 4>& range);
