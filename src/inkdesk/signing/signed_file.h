#pragma once

#include <vector>

#include "platform/file.h"
#include "signing/sig_info.h"

class QLInterface;

/// One PDF under verification. It is read once, so that the library and the engine judge the same bytes.
class SignedFile {
public:
    explicit SignedFile(const platform::Path& path);

    /// Reads every signature, the earliest first. Gives the message for the user when that fails, else nothing.
    std::string collect_signatures(std::vector<SigInfo>& records);

    /// Checks one record with an engine of its own, and completes it: `verified`, the signer, the time stamp, the
    /// certificate and the evidence.
    bool verify(SigInfo& info);

    PDFValidator& validator() { return m_validator; }

private:
    SigInfo read_record(int index);
    bool verifySig(SigInfo& info, QLInterface& engine);
    bool verifySigBySigInfo(SigInfo& info, QLInterface& engine) const;
    bool set_signed_data(const SigInfo& info, QLInterface& engine) const;

    Bytes m_content;
    PDFValidator m_validator{SIG_FMT_ALL};
};

inline constexpr char kTamperedMessage[] = "文档已被篡改，签名验证失败！";
