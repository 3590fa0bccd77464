#pragma once

#include <string>

#include "eseal/archive.h"
#include "platform/bytes.h"

namespace eseal {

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
