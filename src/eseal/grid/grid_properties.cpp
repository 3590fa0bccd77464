/*
 * Converts the values a spreadsheet seal keeps into two stored forms and back: a byte stream and a
 * map of named strings. from_stream reads by position alone, so it and stream must handle the same
 * fields in the same order; bag and from_bag meet by name, so there the names and text encodings
 * must match instead. Both readers start from a default property set and overwrite what they find,
 * so a short stream or a sparse bag still gives a usable set.
 */
#include "grid_properties.h"

#include <charconv>

#include "common/base64.h"
#include "eseal/archive.h"

namespace eseal {
namespace {

// The range check is that of T: "40000" read as int16_t gives the fallback, not a wrapped number.
// from_chars skips no blanks and takes no plus sign, so "", " 5" and "+5" give the fallback too.
template <typename T>
T number_or(const GridPropertySet::Bag& bag, const char* name, T fallback) {
    const auto found = bag.find(name);
    if (found == bag.end())
        return fallback;
    T value = fallback;
    const std::string& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : fallback;
}

std::string text_or_empty(const GridPropertySet::Bag& bag, const char* name) {
    const auto found = bag.find(name);
    return found == bag.end() ? std::string() : found->second;
}

}  // namespace

Bytes GridPropertySet::stream() const {
    ArchiveWriter w;
    write_common(w);
    w.string(m_sBookmark);
    w.integer(m_iDisHeight);
    w.integer(m_iDisWidth);
    w.integer(m_iDisPercent);
    w.integer(m_iVersion);
    w.integer(m_iVerRivertonSim);
    return w.take();
}

GridPropertySet GridPropertySet::from_stream(ByteView stream) {
    GridPropertySet p;
    ArchiveReader r(stream);
    try {
        // A field is assigned only after its read has returned. A stream that ends after
        // m_iDisHeight therefore keeps that height, while the fields behind it stay at their
        // defaults, m_iVersion at 1 among them.
        p.read_common(r);
        p.m_sBookmark = r.string();
        p.m_iDisHeight = r.integer<int16_t>();
        p.m_iDisWidth = r.integer<int16_t>();
        p.m_iDisPercent = r.integer<int16_t>();
        p.m_iVersion = r.integer<int16_t>();
        p.m_iVerRivertonSim = r.integer<int16_t>();
    } catch (const ArchiveReader::EndOfStream&) {
        // A shorter stream keeps what it has.
    }
    return p;
}

// The note alone is written as base64, which from_bag undoes, so the two must change together. A
// headerLength of 0 writes an empty sHeader, whatever the field still holds.
GridPropertySet::Bag GridPropertySet::bag() const {
    return {
        {kVersionName, kVersion},
        {"signatureData", signatureData},
        {"picHash", to_text(picHash)},
        {"headerLength", std::to_string(headerLength)},
        {"sHeader", headerLength == 0 ? std::string() : sHeader},
        {"m_sDocProtectedPass", m_sDocProtectedPass},
        {"m_sNote", base64_encode(m_sNote)},
        {"m_bSignBookmark", m_bSignBookmark != 0 ? "1" : "0"},
        {"m_signType", std::to_string(m_signType)},
        {"m_sBookmark", m_sBookmark},
        {"m_iDisHeight", std::to_string(m_iDisHeight)},
        {"m_iDisWidth", std::to_string(m_iDisWidth)},
        {"m_iDisPercent", std::to_string(m_iDisPercent)},
        {"m_iVersion", std::to_string(m_iVersion)},
        {"m_iVerRivertonSim", std::to_string(m_iVerRivertonSim)},
    };
}

GridPropertySet GridPropertySet::from_bag(const Bag& bag) {
    GridPropertySet p;
    // A bag with no version entry reads as an empty text here and is turned away as well.
    if (text_or_empty(bag, kVersionName) != kVersion)
        return p;
    p.signatureData = text_or_empty(bag, "signatureData");
    const std::string hash = text_or_empty(bag, "picHash");
    p.picHash.assign(hash.begin(), hash.end());
    p.headerLength = number_or<int32_t>(bag, "headerLength", 0);
    p.sHeader = text_or_empty(bag, "sHeader");
    p.m_sDocProtectedPass = text_or_empty(bag, "m_sDocProtectedPass");
    p.m_sNote = to_text(base64_decode(text_or_empty(bag, "m_sNote")));
    p.m_bSignBookmark = number_or<int32_t>(bag, "m_bSignBookmark", 0) != 0 ? 1 : 0;
    p.m_signType = number_or<int32_t>(bag, "m_signType", -1);
    p.m_sBookmark = text_or_empty(bag, "m_sBookmark");
    p.m_iDisHeight = number_or<int16_t>(bag, "m_iDisHeight", 0);
    p.m_iDisWidth = number_or<int16_t>(bag, "m_iDisWidth", 0);
    p.m_iDisPercent = number_or<int16_t>(bag, "m_iDisPercent", 0);
    // The fallback is 1, the field's own default, unlike the 0 of the numbers around it: a bag
    // without this entry then loads as the same version as a stream without the field.
    p.m_iVersion = number_or<int16_t>(bag, "m_iVersion", 1);
    p.m_iVerRivertonSim = number_or<int16_t>(bag, "m_iVerRivertonSim", 0);
    return p;
}

}  // namespace eseal
