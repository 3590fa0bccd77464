#pragma once

#include <map>
#include <string>

#include "platform/bytes.h"

namespace eseal {

/// What a spreadsheet seal keeps in its workbook. Strings are GBK.
struct GridPropertySet {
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
    std::string m_sBookmark;
    int16_t m_iDisHeight = 0;
    int16_t m_iDisWidth = 0;
    int16_t m_iDisPercent = 0;
    int16_t m_iVersion = 1;
    int16_t m_iVerRivertonSim = 0;

    /// The stream form: the fields above in their order, in the archive encoding of eseal/archive.h.
    Bytes stream() const;
    /// Reads fields until the stream ends or goes wrong; the fields it lacks keep their defaults.
    static GridPropertySet from_stream(ByteView stream);

    /// The property-bag form: named values, numbers as decimal text, under the exchange version.
    using Bag = std::map<std::string, std::string>;
    static constexpr char kVersionName[] = "_Version";
    static constexpr char kVersion[] = "1.0";
    Bag bag() const;
    /// A bag of another exchange version holds none of the seal's values: all keep their defaults.
    static GridPropertySet from_bag(const Bag& bag);
};

}  // namespace eseal
