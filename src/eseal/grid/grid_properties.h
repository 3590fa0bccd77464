#pragma once

#include <map>
#include <string>

#include "eseal/common_seal_fields.h"

namespace eseal {

/// What a spreadsheet seal keeps in its workbook, after the fields every seal keeps. Strings are GBK.
struct GridPropertySet : CommonSealFields {
    std::string m_sBookmark;
    int16_t m_iDisHeight = 0;
    int16_t m_iDisWidth = 0;
    int16_t m_iDisPercent = 0;
    int16_t m_iVersion = 1;
    int16_t m_iVerRivertonSim = 0;

    /// The stream form: the common fields, then those above in their order, in the encoding of eseal/archive.h.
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
