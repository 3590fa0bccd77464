#pragma once

#include <string>

#include "eseal/common_seal_fields.h"
#include "eseal/property_bag.h"
#include "platform/bytes.h"

namespace eseal {

/// The bag's exchange version, and the one value under which it holds a seal's properties: 1.0.
constexpr char kBagVersionName[] = "_Version";
constexpr int32_t kBagVersion = 0x00010000;

/// What a word-processor seal keeps in its document, after the fields every seal keeps. The stream form is a fixed
/// sequence of fields: strings with a length prefix (one byte below 255; else 0xFF and 16 bits below 0xFFFE; else 0xFF,
/// 0xFFFF and 32 bits), integers little-endian. Strings are GBK.
struct SealPropertySet : CommonSealFields {
    int32_t m_bSignFontSize = 0;
    int32_t m_bSignFontColor = 1;
    int32_t m_bSignPicInfo = 1;
    int32_t m_bSignTextBox = 0;
    std::string m_sSystemInfo;
    std::string m_sBookmarkName;
    int16_t m_iDisHeight = 0;
    int16_t m_iDisWidth = 0;
    int16_t m_iDisPercent = 0;
    int16_t m_iVersion = 1;
    int16_t m_iMaxPrintCount = -1;
    int32_t m_bPrintESeal = 1;
    uint32_t m_ulViewState = 0;

    Bytes stream() const;

    /// Reads fields until the stream ends or goes wrong: a shorter stream from an earlier release keeps the values of
    /// `defaults` for the fields it lacks. A length that points past the end ends the reading at that field.
    static SealPropertySet from_stream(ByteView stream, SealPropertySet defaults);
    static SealPropertySet from_stream(ByteView stream) { return from_stream(stream, SealPropertySet()); }

    /// The property-bag form: the version, then every property by name. The note is Base64 there, the sign type
    /// decimal text, and `sHeader` is written only when `headerLength` is not 0.
    PropertyBag bag() const;
    /// A bag of another version holds no seal properties: `current` comes back as it is. Otherwise a property that
    /// is missing or of another kind takes the bag's default, which differs from a new seal's for the colour and
    /// picture choices (off). The note is decoded, and the sign type parsed; a bag without a version counts as 1.0.
    static SealPropertySet from_bag(const PropertyBag& bag, SealPropertySet current);
};

}  // namespace eseal
