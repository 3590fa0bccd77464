#pragma once

#include <optional>
#include <vector>

#include "platform/file.h"
#include "signing/sig_info.h"

/// The verdicts on the bytes that were verified last, for a file that holds them still, while the trusted
/// authorities are those that judged them: after signing, the reader verifies the new file for the signing's answer
/// and again as it shows it under its final name. A verdict depends on nothing else.
class LastVerification {
public:
    struct Verdicts {
        std::string message;
        std::vector<SigInfo> records;
        std::string doc_id1;
        std::string doc_id2;
    };

    /// Nothing when the file holds other bytes, or the authorities have changed.
    static std::optional<Verdicts> of(const platform::Path& file);

    /// Made before a verification begins, so that the authorities are those that it will use.
    LastVerification();
    /// `content` is what was verified, as it was read.
    void keep(ByteView content, Verdicts verdicts) const;

private:
    Bytes m_authorities;
};
