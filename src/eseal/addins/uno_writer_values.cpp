/*
 * Turns the properties of a document object into one line of text, so that two states can be
 * compared as strings, and shortens such a text to a digest. The names to cover are picked and
 * sorted first, then their values are read, then each value is spelled out by its UNO type. A
 * value that is an object is opened in turn, and what it holds goes back through the same spelling
 * one level deeper, until a depth limit ends the descent. Nothing is kept between calls. Any
 * change to a separator, a marker or the order of names changes the texts, and with them every
 * digest made from them.
 */
#include "uno_writer_values.h"

#include <typelib/typedescription.h>
#include <uno/sequence2.h>
#include <algorithm>
#include <charconv>
#include <com/sun/star/awt/XBitmap.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/PropertyState.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/text/XTextColumns.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include "crypto/digest.h"

namespace eseal::office {

using namespace css::uno;
using rtl::OUString;

namespace {

/// What cannot change what is drawn, or is covered where it is read apart. Every other property is covered.
constexpr std::string_view kLeftOut[] = {
    // The names of styles: what a style sets is read as the value it gives the text.
    "CharStyleName",
    "CharStyleNames",
    "CharAutoStyleName",
    "ParaAutoStyleName",
    "ParaStyleName",
    "ParaConditionalStyleName",
    "NumberingStyleName",
    "PageStyleName",
    "DisplayName",
    // Marks of editing sessions, and the data of other formats kept for saving, which nothing draws.
    "Rsid",
    "ParRsid",
    "CharInteropGrabBag",
    "ParaInteropGrabBag",
    "InteropGrabBag",
    "TextUserDefinedAttributes",
    "ParaUserDefinedAttributes",
    "UserDefinedAttributes",
    "ListId",
    // Protection deters editing and draws nothing.
    "IsProtected",
    "ProtectionKey",
    "EditInReadonly",
    // The section around the text is read where it stands, with what it sets; its name draws nothing, and whether it
    // shows now follows from its condition.
    "TextSection",
    "LinkDisplayName",
    "IsCurrentlyVisible",
    // The texts that hold the text, read where they stand: the table cell, and the text a table stands in.
    "Cell",
    "ParentText",
    // The names of objects, which nothing draws, and which documents of other formats do not keep.
    "Name",
    "UINameSingular",
    "UINamePlural",
    // Whether punctuation may hang into the margin at a line's end: documents of other formats do not keep it.
    "ParaIsHangingPunctuation",
};

std::string number(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end.ptr);
}

// Writes the high half of each byte first, two lowercase digits a byte: 0x4F gives 4f.
std::string hex_of(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

/// A type's description, released when it goes.
class TypeDescription {
public:
    // The get and release macros belong together as a pair. The pointer stays null when the type
    // cannot be resolved, so callers test get() before they use it.
    explicit TypeDescription(typelib_TypeDescriptionReference* type) { TYPELIB_DANGER_GET(&m_description, type); }
    ~TypeDescription() {
        if (m_description)
            TYPELIB_DANGER_RELEASE(m_description);
    }
    // A copy would hold the same pointer and release it a second time.
    TypeDescription(const TypeDescription&) = delete;
    TypeDescription& operator=(const TypeDescription&) = delete;
    typelib_TypeDescription* get() const { return m_description; }

private:
    typelib_TypeDescription* m_description = nullptr;
};

// Writes the members of a struct in their declared order, those of its base first, each ended by a
// comma: a Size of 3 by 4 gives 3,4, between the caller's brackets. Member names and the type's
// name are not written. The offsets count from the start of the whole struct, which is why the
// base is given the same data pointer.
void describe_members(const typelib_CompoundTypeDescription* compound, const char* data, int depth, std::string& out) {
    if (compound->pBaseTypeDescription)
        describe_members(compound->pBaseTypeDescription, data, depth, out);
    for (sal_Int32 i = 0; i < compound->nMembers; ++i)
        out += described_value(Any(data + compound->pMemberOffsets[i], compound->ppTypeRefs[i]), depth + 1) + ",";
}

// Declared ahead because the two call each other: an object's properties may hold objects, which
// have properties of their own.
std::string described_set(const Reference<css::beans::XPropertySet>& set, int depth);

// The first interface that fits decides how the object is written, so the order of the tests
// matters: many objects offer several of them. The depth grows with each step inward, and an
// object met at depth 5 gives only its kind, which also ends the descent where objects refer back
// to each other.
std::string describe_object(const Reference<XInterface>& object, int depth) {
    if (!object.is())
        return "null";
    Reference<css::lang::XServiceInfo> info(object, UNO_QUERY);
    const std::string kind = info.is() ? utf8(info->getImplementationName()) : std::string("?");
    // Sections, tables, fields and marks that a property names are read where they stand.
    if (Reference<css::text::XTextContent>(object, UNO_QUERY).is() || depth > 4)
        return "<" + kind + ">";
    // The pixels go in as a digest, so that a large picture adds only 32 digits to the
    // description.
    if (Reference<css::awt::XBitmap> bitmap(object, UNO_QUERY); bitmap.is()) {
        const Sequence<sal_Int8> dib = bitmap->getDIB();
        return "bitmap:" + digest_of(std::string(reinterpret_cast<const char*>(dib.getConstArray()),
                                                 static_cast<size_t>(dib.getLength())));
    }
    if (Reference<css::container::XIndexAccess> list(object, UNO_QUERY); list.is()) {
        std::string out = "[";
        for (sal_Int32 i = 0; i < list->getCount(); ++i)
            out += described_value(list->getByIndex(i), depth + 1) + ";";
        return out + "]";
    }
    if (Reference<css::container::XNameAccess> map(object, UNO_QUERY); map.is()) {
        // The container may list its names in any order; sorting them gives equal contents equal
        // texts.
        Sequence<OUString> names = map->getElementNames();
        std::sort(names.begin(), names.end());
        std::string out = "{";
        for (const OUString& name : names)
            out += utf8(name) + "=" + described_value(map->getByName(name), depth + 1) + ";";
        return out + "}";
    }
    if (Reference<css::text::XTextRange> text(object, UNO_QUERY); text.is())
        return "text:" + described_value(Any(text->getString()), depth + 1);
    std::string out = "<" + kind;
    // The columns come from a method of their own rather than from a property, so the property set
    // below would not bring them in.
    if (Reference<css::text::XTextColumns> columns(object, UNO_QUERY); columns.is())
        out += ":" + described_value(Any(columns->getColumns()), depth + 1);
    if (Reference<css::beans::XPropertySet> set(object, UNO_QUERY); set.is())
        out += ":" + described_set(set, depth + 1);
    return out + ">";
}

}  // namespace

// The type class decides how the raw pointer is read, so each cast has to match its case. The
// width of a number is not recorded: a short 1 and a long 1 both give 1. The depth is only handed
// on here; the limit on it is applied where an object is opened.
std::string described_value(const Any& value, int depth) {
    const void* data = value.getValue();
    switch (value.getValueTypeClass()) {
        case TypeClass_VOID: return "-";
        case TypeClass_BOOLEAN: return *static_cast<const sal_Bool*>(data) ? "T" : "F";
        case TypeClass_BYTE: return std::to_string(*static_cast<const sal_Int8*>(data));
        case TypeClass_SHORT: return std::to_string(*static_cast<const sal_Int16*>(data));
        case TypeClass_UNSIGNED_SHORT: return std::to_string(*static_cast<const sal_uInt16*>(data));
        case TypeClass_CHAR: return std::to_string(*static_cast<const sal_Unicode*>(data));
        // An enum is stored as a 32-bit integer, so it is read like a long.
        case TypeClass_ENUM:
        case TypeClass_LONG: return std::to_string(*static_cast<const sal_Int32*>(data));
        case TypeClass_UNSIGNED_LONG: return std::to_string(*static_cast<const sal_uInt32*>(data));
        case TypeClass_HYPER: return std::to_string(*static_cast<const sal_Int64*>(data));
        case TypeClass_UNSIGNED_HYPER: return std::to_string(*static_cast<const sal_uInt64*>(data));
        case TypeClass_FLOAT: return number(*static_cast<const float*>(data));
        case TypeClass_DOUBLE: return number(*static_cast<const double*>(data));
        case TypeClass_STRING: {
            const std::string text = utf8(*static_cast<const OUString*>(data));
            // The length in bytes of UTF-8 stands in front, so ab gives 2'ab. A text that itself
            // holds a semicolon or an equals sign can then not pass for the end of its value.
            return std::to_string(text.size()) + "'" + text;
        }
        case TypeClass_TYPE: return utf8(static_cast<const Type*>(data)->getTypeName());
        case TypeClass_ANY: return described_value(*static_cast<const Any*>(data), depth + 1);
        case TypeClass_STRUCT:
        case TypeClass_EXCEPTION: {
            const TypeDescription type(value.getValueTypeRef());
            std::string out = "(";
            if (type.get())
                describe_members(reinterpret_cast<const typelib_CompoundTypeDescription*>(type.get()),
                                 static_cast<const char*>(data), depth, out);
            return out + ")";
        }
        case TypeClass_SEQUENCE: {
            const TypeDescription type(value.getValueTypeRef());
            if (!type.get())
                return "[?]";
            // The element type belongs to the sequence's description, so type has to stay alive
            // until the loop is done.
            typelib_TypeDescriptionReference* element =
                reinterpret_cast<const typelib_IndirectTypeDescription*>(type.get())->pType;
            const TypeDescription element_type(element);
            // The Any's data is the address of a pointer to the sequence's header, hence the
            // double indirection.
            const auto* sequence = *static_cast<const uno_Sequence* const*>(data);
            const sal_Int32 size = element_type.get() ? element_type.get()->nSize : 0;
            std::string out = "[";
            // Elements lie side by side, size bytes apart: with 4-byte elements the third starts
            // at byte 8. Shorts 1 and 2 give [1;2;]. With no known element size nothing is read
            // and the result is [].
            for (sal_Int32 i = 0; size > 0 && i < sequence->nElements; ++i)
                out += described_value(Any(sequence->elements + static_cast<ptrdiff_t>(i) * size, element), depth + 1) +
                       ";";
            return out + "]";
        }
        case TypeClass_INTERFACE: {
            Reference<XInterface> object;
            value >>= object;
            return describe_object(object, depth);
        }
        default: return "?";
    }
}

// Compares whole names, case included, so a plural or a variant of a name needs an entry of its
// own in the list.
bool left_out_of_look(std::string_view name) {
    return std::find(std::begin(kLeftOut), std::end(kLeftOut), name) != std::end(kLeftOut);
}

// With settable, read-only properties drop out too; also may be empty, and is asked only about
// names that the fixed list lets through.
Sequence<OUString> covered_names(const Reference<css::beans::XPropertySet>& set, bool settable, const LeftOut& also) {
    const Sequence<css::beans::Property> all = set->getPropertySetInfo()->getProperties();
    std::vector<OUString> names;
    names.reserve(static_cast<size_t>(all.getLength()));
    for (const css::beans::Property& p : all)
        if (!left_out_of_look(utf8(p.Name)) && !(also && also(utf8(p.Name))) &&
            (!settable || (p.Attributes & css::beans::PropertyAttribute::READONLY) == 0))
            names.push_back(p.Name);
    // The order in which an object lists its properties must not show in the description, and
    // reading many properties in one call expects sorted names.
    std::sort(names.begin(), names.end());
    return Sequence<OUString>(names.data(), static_cast<sal_Int32>(names.size()));
}

/// Reads the values all at once where the object can, else one by one; a property that cannot be read counts as such.
namespace {

// With set_only, a property is skipped when its state says default, when it has no value, or when
// its value is described just like its default. Setting a property by hand to its default thus
// gives the same text as leaving it alone.
std::string described_names(const Reference<XInterface>& object, const Sequence<OUString>& names, bool set_only,
                            int depth = 0) {
    Reference<css::beans::XPropertySet> set(object, UNO_QUERY);
    if (!set.is())
        return "none";
    Sequence<css::beans::PropertyState> states;
    if (Reference<css::beans::XPropertyState> state(object, UNO_QUERY); set_only && state.is()) {
        try {
            // If this fails, the states stay empty and the length test in the loop passes over
            // them; the comparison with the default still applies.
            states = state->getPropertyStates(names);
        } catch (const Exception&) {
        }
    }
    Sequence<Any> values;
    if (Reference<css::beans::XMultiPropertySet> multiple(object, UNO_QUERY); multiple.is()) {
        try {
            values = multiple->getPropertyValues(names);
        } catch (const Exception&) {
        }
    }
    Reference<css::beans::XPropertyState> state(object, UNO_QUERY);
    std::string out;
    for (sal_Int32 i = 0; i < names.getLength(); ++i) {
        if (set_only && i < states.getLength() && states[i] == css::beans::PropertyState_DEFAULT_VALUE)
            continue;
        Any value;
        // A failed or incomplete bulk read has another length than the names, and then each
        // property is read by itself, so that one bad property does not spoil the rest.
        if (values.getLength() == names.getLength()) {
            value = values[i];
        } else {
            try {
                value = set->getPropertyValue(names[i]);
            } catch (const Exception&) {
                // The marker is a string value like any other: an unreadable property Foo appears
                // as Foo=1'!; and is kept even with set_only.
                value = Any(OUString("!"));
            }
        }
        std::string described = described_value(value, depth);
        // No value, or a value the same as the default, is no setting either.
        if (set_only && !value.hasValue())
            continue;
        // The default is compared as described text, so structs and objects are compared by what
        // they hold. If the default cannot be had, the property counts as set.
        if (set_only && state.is()) {
            try {
                if (described_value(state->getPropertyDefault(names[i])) == described)
                    continue;
            } catch (const Exception&) {
            }
        }
        out += utf8(names[i]) + "=" + described + ";";
    }
    return out;
}

}  // namespace

// The result has one value for each name, at the same index, with the marker string where a read
// failed. An object without a property set makes this throw.
Sequence<Any> read_values(const Reference<XInterface>& object, const Sequence<OUString>& names) {
    if (Reference<css::beans::XMultiPropertySet> multiple(object, UNO_QUERY); multiple.is()) {
        try {
            Sequence<Any> values = multiple->getPropertyValues(names);
            if (values.getLength() == names.getLength())
                return values;
        } catch (const Exception&) {
        }
    }
    Reference<css::beans::XPropertySet> set(object, UNO_QUERY_THROW);
    Sequence<Any> values(names.getLength());
    for (sal_Int32 i = 0; i < names.getLength(); ++i) {
        try {
            values.getArray()[i] = set->getPropertyValue(names[i]);
        } catch (const Exception&) {
            values.getArray()[i] = Any(OUString("!"));
        }
    }
    return values;
}

namespace {

// A failure inside a nested object ends here and marks that object alone, while the description
// around it goes on.
std::string described_set(const Reference<css::beans::XPropertySet>& set, int depth) {
    try {
        return described_names(set, covered_names(set), false, depth);
    } catch (const Exception&) {
        return "!";
    }
}

}  // namespace

// Three results stand apart: none for an object without properties, ! when the listing or
// describing failed as a whole, and an empty text when there was nothing to list. With set_only,
// read-only properties are left out as well, since nobody can have set them.
std::string described_properties(const Reference<XInterface>& object, bool set_only, const LeftOut& also) {
    Reference<css::beans::XPropertySet> set(object, UNO_QUERY);
    if (!set.is())
        return "none";
    try {
        return described_names(object, covered_names(set, set_only, also), set_only);
    } catch (const Exception&) {
        return "!";
    }
}

// Keeps the first 16 of the 32 bytes of the SHA-256 value, which gives 32 hex digits.
std::string digest_of(const std::string& description) {
    Bytes value = crypto::Digest(crypto::Hash::kSha256).update(description).value();
    value.resize(16);
    return hex_of(value);
}

}  // namespace eseal::office
