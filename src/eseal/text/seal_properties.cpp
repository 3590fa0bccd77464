#include "seal_properties.h"

#include "eseal/archive.h"

namespace eseal {

Bytes SealPropertySet::stream() const {
    ArchiveWriter w;
    w.string(signatureData);
    w.string(picHash);
    w.integer(headerLength);
    w.string(headerLength == 0 ? std::string() : sHeader);
    w.string(m_sDocProtectedPass);
    w.string(m_sNote);
    w.integer(m_bSignBookmark);
    w.integer(m_signType);
    w.integer(m_bSignFontSize);
    w.integer(m_bSignFontColor);
    w.integer(m_bSignPicInfo);
    w.integer(m_bSignTextBox);
    w.string(m_sSystemInfo);
    w.string(m_sBookmarkName);
    w.integer(m_iDisHeight);
    w.integer(m_iDisWidth);
    w.integer(m_iDisPercent);
    w.integer(m_iVersion);
    w.integer(m_iMaxPrintCount);
    w.integer(m_bPrintESeal);
    w.integer(m_ulViewState);
    return w.take();
}

SealPropertySet SealPropertySet::from_stream(ByteView stream, SealPropertySet defaults) {
    SealPropertySet p = std::move(defaults);
    ArchiveReader r(stream);
    try {
        p.signatureData = r.string();
        const std::string hash = r.string();
        p.picHash.assign(hash.begin(), hash.end());
        p.headerLength = r.integer<int32_t>();
        p.sHeader = r.string();
        p.m_sDocProtectedPass = r.string();
        p.m_sNote = r.string();
        p.m_bSignBookmark = r.integer<int32_t>();
        p.m_signType = r.integer<int32_t>();
        p.m_bSignFontSize = r.integer<int32_t>();
        p.m_bSignFontColor = r.integer<int32_t>();
        p.m_bSignPicInfo = r.integer<int32_t>();
        p.m_bSignTextBox = r.integer<int32_t>();
        p.m_sSystemInfo = r.string();
        p.m_sBookmarkName = r.string();
        p.m_iDisHeight = r.integer<int16_t>();
        p.m_iDisWidth = r.integer<int16_t>();
        p.m_iDisPercent = r.integer<int16_t>();
        p.m_iVersion = r.integer<int16_t>();
        p.m_iMaxPrintCount = r.integer<int16_t>();
        p.m_bPrintESeal = r.integer<int32_t>();
        p.m_ulViewState = r.integer<uint32_t>();
    } catch (const ArchiveReader::EndOfStream&) {
        // An earlier release wrote fewer fields.
    }
    return p;
}

}  // namespace eseal
