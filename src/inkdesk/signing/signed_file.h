#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "signing/sig_info.h"

class DrawnAnnotations;
class QLInterface;

/// One PDF under verification. It is read once, so that the library and the engine judge the same bytes.
class SignedFile {
public:
    explicit SignedFile(const platform::Path& path);
    ~SignedFile();

    /// Reads every signature, the earliest first. Gives the message for the user when that fails, else nothing.
    std::string collect_signatures(std::vector<SigInfo>& records);

    /// Checks one record with an engine of its own, and completes it: `verified`, the signer, the time stamp, the
    /// certificate and the evidence.
    bool verify(SigInfo& info);
    /// `verify`, and fails the record besides when the reader's renderer does not read the file through its tables, as
    /// the library does: it would show what no signature covers.
    bool verify_as_shown(SigInfo& info);

    PDFValidator& validator() { return m_validator; }
    /// The bytes as they were read, which are those judged.
    ByteView content() const { return m_content; }

private:
    SigInfo read_record(int index);
    DrawnAnnotations& drawn_annotations();
    /// One engine for each kind of signature, so that what checking needs is loaded once for the file.
    QLInterface& engine_for(const SigInfo& info);
    bool verifySig(SigInfo& info, QLInterface& engine);
    bool verifySigBySigInfo(SigInfo& info, QLInterface& engine) const;
    bool check_signature_value(const SigInfo& info, QLInterface& engine) const;
    bool set_signed_data(const SigInfo& info, QLInterface& engine) const;

    Bytes m_content;
    std::map<std::pair<int, int>, std::unique_ptr<QLInterface>> m_engines;
    std::optional<bool> m_is_read_without_repair;
    /// What the renderer draws of the file's annotations now, kept for each signature's comparison.
    std::unique_ptr<DrawnAnnotations> m_drawn;
    PDFValidator m_validator{SIG_FMT_ALL};
};

inline constexpr char kTamperedMessage[] = "文档已被篡改，签名验证失败！";
