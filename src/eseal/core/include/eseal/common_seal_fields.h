#pragma once

#include <string>

#include "eseal/archive.h"
#include "platform/bytes.h"

namespace eseal {

class CSignUtil;

/// Shown when a document holds a seal of a newer release than this one.
inline constexpr char kNewerReleaseNotice[] =
    "文档中发现存在新版本签章软件产生的签章，文档验证结果可能有误，请更新签章版本!";

/// The properties that every office seal keeps first, in this order, in the stream form. Strings are GBK.
struct CommonSealFields {
    std::string signatureData;
    /// Kept from earlier releases and written back whole.
    Bytes picHash;
    int32_t headerLength = 0;
    /// Base64 of the kept seal file without its picture.
    std::string sHeader;
    /// In its stored form (protected_password.h).
    std::string m_sDocProtectedPass;
    /// Plain in the stream, Base64 in the property bag.
    std::string m_sNote;
    int32_t m_bSignBookmark = 0;
    int32_t m_signType = -1;

    /// Takes what the engine holds of the sealing (its signature text and the kept copy of the seal file), the
    /// protection password, kept in its stored form, and the note, which is UTF-8 here.
    void store_sealing(const CSignUtil& engine, const std::string& password, const std::string& note);
    /// Gives them back: the kept copy no longer than `headerLength` says, the password in the clear.
    void load_sealing(CSignUtil& engine, std::string& password, std::string& note) const;

    /// `sHeader` goes out empty when `headerLength` is 0.
    void write_common(ArchiveWriter& w) const {
        w.string(signatureData);
        w.string(picHash);
        w.integer(headerLength);
        w.string(headerLength == 0 ? std::string() : sHeader);
        w.string(m_sDocProtectedPass);
        w.string(m_sNote);
        w.integer(m_bSignBookmark);
        w.integer(m_signType);
    }
    /// Throws ArchiveReader::EndOfStream where the stream ends; what was read before stays.
    void read_common(ArchiveReader& r) {
        signatureData = r.string();
        const std::string hash = r.string();
        picHash.assign(hash.begin(), hash.end());
        headerLength = r.integer<int32_t>();
        sHeader = r.string();
        m_sDocProtectedPass = r.string();
        m_sNote = r.string();
        m_bSignBookmark = r.integer<int32_t>();
        m_signType = r.integer<int32_t>();
    }
};

}  // namespace eseal
