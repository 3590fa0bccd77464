/*
 * Converts a seal's properties to and from two stored forms: a bag of named, typed values and a
 * binary stream whose fields are known only by their order. `bag` and `from_bag` must agree on
 * names and kinds, `stream` and `from_stream` on order and widths, so a change to one of a pair
 * needs the same change in the other. Both readers start from a set that the caller hands over.
 * `from_bag` fills gaps mostly with fixed defaults, while `from_stream` stops at the end of the
 * data and leaves the remaining fields as they were.
 */
#include "seal_properties.h"

#include <algorithm>
#include <charconv>

#include "common/base64.h"
#include "eseal/archive.h"

namespace eseal {
namespace {

/// Reads named values of a bag, each with the default that stands for it when it is missing or of another kind.
class BagReader {
public:
    explicit BagReader(const PropertyBag& bag) : m_bag(bag) {}

    std::string string(const char* name, const std::string& fallback = {}) const {
        const auto* value = find<std::string>(name);
        return value ? *value : fallback;
    }
    int32_t integer(const char* name, int32_t fallback) const {
        const auto* value = find<int32_t>(name);
        return value ? *value : fallback;
    }
    // `bag` widens 16-bit fields to `int32_t`, so they are read as that and checked on the way
    // back. A value out of range takes the default instead of being cut: 40000 as a width gives 0,
    // not -25536.
    int16_t short_integer(const char* name, int16_t fallback) const {
        const auto* value = find<int32_t>(name);
        return value && *value >= INT16_MIN && *value <= INT16_MAX ? static_cast<int16_t>(*value) : fallback;
    }
    // Only a stored bool counts; the number 1 under the same name yields the default. The result
    // is 1 or 0 because the property set keeps its flags as integers.
    int32_t boolean(const char* name, bool fallback) const {
        const auto* value = find<bool>(name);
        return (value ? *value : fallback) ? 1 : 0;
    }
    // Goes by the name alone, whatever the kind of the value. `from_bag` needs this to tell a bag
    // without a version from one whose version is not an integer.
    bool has(const char* name) const {
        return std::ranges::any_of(m_bag, [&](const auto& entry) { return entry.first == name; });
    }

private:
    // The first entry of that name decides: if it is of another kind the result is null, even when
    // a later duplicate would fit. The pointer leads into the bag itself.
    template <typename T>
    const T* find(const char* name) const {
        for (const auto& [key, value] : m_bag)
            if (key == name)
                return std::get_if<T>(&value);
        return nullptr;
    }

    // A reference, not a copy: the bag must outlive the reader.
    const PropertyBag& m_bag;
};

// Accepts the text only when all of it is a number that fits: "4" gives 4, while an empty text,
// "4x", " 4" and "99999999999" give the fallback.
int32_t decimal(const std::string& text, int32_t fallback) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

// The kind stored here is the kind that `BagReader` asks for later. Hence flags are compared with
// 0 to become bools, and short fields are widened; a value stored as another kind would silently
// come back as its default.
PropertyBag SealPropertySet::bag() const {
    return {
        {kBagVersionName, kBagVersion},
        {"signatureData", signatureData},
        {"picHash", to_text(picHash)},
        {"headerLength", headerLength},
        {"sHeader", headerLength == 0 ? std::string() : sHeader},
        {"m_sDocProtectedPass", m_sDocProtectedPass},
        {"m_sNote", base64_encode(m_sNote)},
        {"m_bSignBookmark", m_bSignBookmark != 0},
        {"m_signType", std::to_string(m_signType)},
        {"m_bSignFontSize", m_bSignFontSize != 0},
        {"m_bSignFontColor", m_bSignFontColor != 0},
        {"m_bSignPicInfo", m_bSignPicInfo != 0},
        {"m_bSignTextBox", m_bSignTextBox != 0},
        {"m_sSystemInfo", m_sSystemInfo},
        {"m_sBookmarkName", m_sBookmarkName},
        {"m_iDisHeight", int32_t{m_iDisHeight}},
        {"m_iDisWidth", int32_t{m_iDisWidth}},
        {"m_iDisPercent", int32_t{m_iDisPercent}},
        {"m_iVersion", int32_t{m_iVersion}},
        {"m_iMaxPrintCount", int32_t{m_iMaxPrintCount}},
        {"m_bPrintESeal", m_bPrintESeal != 0},
        {"m_ulViewState", static_cast<int32_t>(m_ulViewState)},
    };
}

SealPropertySet SealPropertySet::from_bag(const PropertyBag& bag, SealPropertySet current) {
    const BagReader r(bag);
    // A version that is present but not an integer reads as 0 and is refused like any other
    // foreign version.
    if (r.has(kBagVersionName) && r.integer(kBagVersionName, 0) != kBagVersion)
        return current;
    SealPropertySet p = std::move(current);
    p.signatureData = r.string("signatureData");
    // The one property that keeps the value of `current` when it is missing or empty, instead of
    // being reset.
    if (const std::string hash = r.string("picHash"); !hash.empty())
        p.picHash.assign(hash.begin(), hash.end());
    p.headerLength = r.integer("headerLength", 0);
    p.sHeader = r.string("sHeader");
    p.m_sDocProtectedPass = r.string("m_sDocProtectedPass");
    p.m_sNote = to_text(base64_decode(r.string("m_sNote")));
    p.m_bSignBookmark = r.boolean("m_bSignBookmark", false);
    // Both a missing sign type and one that is not a number end as -1.
    p.m_signType = decimal(r.string("m_signType", "-1"), -1);
    p.m_bSignFontSize = r.boolean("m_bSignFontSize", false);
    p.m_bSignFontColor = r.boolean("m_bSignFontColor", false);
    p.m_bSignPicInfo = r.boolean("m_bSignPicInfo", false);
    p.m_bSignTextBox = r.boolean("m_bSignTextBox", false);
    p.m_sSystemInfo = r.string("m_sSystemInfo");
    p.m_sBookmarkName = r.string("m_sBookmarkName");
    p.m_iDisHeight = r.short_integer("m_iDisHeight", 0);
    p.m_iDisWidth = r.short_integer("m_iDisWidth", 0);
    p.m_iDisPercent = r.short_integer("m_iDisPercent", 0);
    p.m_iVersion = r.short_integer("m_iVersion", 1);
    p.m_iMaxPrintCount = r.short_integer("m_iMaxPrintCount", -1);
    p.m_bPrintESeal = r.boolean("m_bPrintESeal", true);
    // Undoes the cast in `bag`: a state of 0x80000000 is stored as -2147483648 and comes back
    // unchanged.
    p.m_ulViewState = static_cast<uint32_t>(r.integer("m_ulViewState", 0));
    return p;
}

// The common fields come first, then these in fixed order without names. A new field belongs at
// the end: anywhere else, `from_stream` would read existing streams shifted.
Bytes SealPropertySet::stream() const {
    ArchiveWriter w;
    write_common(w);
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

// Each field goes straight into `p`, so what was read before the stream ended is kept. A stream
// that stops after `m_sBookmarkName` leaves the display size, version, print settings and view
// state of `defaults`.
SealPropertySet SealPropertySet::from_stream(ByteView stream, SealPropertySet defaults) {
    SealPropertySet p = std::move(defaults);
    ArchiveReader r(stream);
    try {
        p.read_common(r);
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
