/*
 * Turns UNO values into plain text by walking them at run time through their type descriptions. A
 * call that reads an object's properties collects and sorts the names, fetches the values and
 * hands each one to `text_at`, which picks a form by type class. Structs, sequences and objects
 * call back into `text_at` for what they hold, so nested values are written by the same rules. A
 * depth counter passed down these calls ends the walk through objects that refer to one another.
 * What cannot be read or followed becomes "?" instead of ending the walk.
 */
#include "uno_calc_walk.h"

#include <uno/sequence2.h>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <typelib/typedescription.hxx>

#include <algorithm>

#include "platform/text.h"

namespace eseal::office::walk {

using namespace css::uno;
using css::beans::XPropertySet;
using rtl::OUString;

namespace {

/// How far objects held in properties are followed: the objects a cell holds, not the objects those hold. What lies
/// deeper reads as "?".
constexpr int kObjectDepth = 2;

std::string text_at(const Any& value, int depth);

// Writes the inherited members first, then the type's own, as name:value pairs. `data` stays the
// start of the whole struct in the recursive call, because member offsets count from there. A size
// of 100 by 50 gives "Width:100,Height:50,", which `text_at` puts in parentheses.
std::string compound_text(const void* data, const typelib_CompoundTypeDescription* type, int depth) {
    std::string text;
    if (type->pBaseTypeDescription)
        text += compound_text(data, type->pBaseTypeDescription, depth);
    for (sal_Int32 i = 0; i < type->nMembers; ++i) {
        const Any member(static_cast<const char*>(data) + type->pMemberOffsets[i], type->ppTypeRefs[i]);
        text += utf8(OUString(type->ppMemberNames[i])) + ":" + text_at(member, depth) + ",";
    }
    return text;
}

// The element type is known only at run time, so elements are found by stepping `nSize` bytes
// through the raw buffer. Both descriptions must be complete before their fields are read. The
// numbers 1 and 2 give "[1|2|]", and an empty sequence gives "[]". Depth is passed on unchanged:
// only objects use it up.
std::string sequence_text(const Any& value, int depth) {
    TypeDescription described(value.getValueTypeRef());
    described.makeComplete();
    const auto* sequence = reinterpret_cast<const typelib_IndirectTypeDescription*>(described.get());
    TypeDescription element(sequence->pType);
    element.makeComplete();
    // For a sequence, the Any's value is the handle, a pointer to the `uno_Sequence`, hence the
    // extra dereference.
    const uno_Sequence* elements = *static_cast<uno_Sequence* const*>(value.getValue());
    std::string text = "[";
    for (sal_Int32 i = 0; i < elements->nElements; ++i)
        text +=
            text_at(Any(elements->elements + static_cast<size_t>(i) * element.get()->nSize, sequence->pType), depth) +
            "|";
    return text + "]";
}

Properties properties_at(const Reference<XPropertySet>& object, const std::set<std::string>& skip, int depth);

// The first interface that the object supports decides its form: properties, then indexed items,
// then named items. An object with both properties and items is therefore written by its
// properties alone.
std::string object_text(const Any& value, int depth) {
    Reference<XInterface> object;
    value >>= object;
    if (!object.is())
        return {};
    // Tested after the null check, so an empty reference reads as empty text at any depth.
    // Starting from 2, an object held in a property is opened at 2 and one held in that at 1; the
    // next arrives with 0 and reads "?".
    if (depth <= 0)
        return "?";
    if (const Reference<XPropertySet> properties(object, UNO_QUERY); properties.is())
        return "{" + text_of(properties_at(properties, {}, depth - 1)) + "}";
    if (const Reference<css::container::XIndexAccess> items(object, UNO_QUERY); items.is()) {
        std::string text = "[";
        for (sal_Int32 i = 0; i < items->getCount(); ++i)
            text += text_at(items->getByIndex(i), depth - 1) + "|";
        return text + "]";
    }
    if (const Reference<css::container::XNameAccess> named(object, UNO_QUERY); named.is()) {
        std::string text = "[";
        for (const OUString& name : named->getElementNames())
            text += plain(name) + "=" + text_at(named->getByName(name), depth - 1) + "|";
        return text + "]";
    }
    return "?";
}

std::string text_at(const Any& value, int depth) {
    switch (value.getValueTypeClass()) {
        case TypeClass_VOID: return {};
        case TypeClass_BOOLEAN: return *static_cast<const sal_Bool*>(value.getValue()) ? "1" : "0";
        case TypeClass_CHAR: return plain(OUString(*static_cast<const sal_Unicode*>(value.getValue())));
        case TypeClass_BYTE:
        case TypeClass_SHORT:
        case TypeClass_UNSIGNED_SHORT:
        case TypeClass_LONG:
        case TypeClass_UNSIGNED_LONG:
        case TypeClass_HYPER: {
            sal_Int64 number = 0;
            value >>= number;
            return platform::formatted("%lld", static_cast<long long>(number));
        }
        // Read directly as unsigned, so that values from 2^63 up are not written as negative
        // numbers.
        case TypeClass_UNSIGNED_HYPER:
            return platform::formatted(
                "%llu", static_cast<unsigned long long>(*static_cast<const sal_uInt64*>(value.getValue())));
        // An enum does not extract into an integer with `>>=`, so its 32-bit value is read from
        // memory.
        case TypeClass_ENUM:
            return platform::formatted("%ld", static_cast<long>(*static_cast<const sal_Int32*>(value.getValue())));
        case TypeClass_FLOAT:
        case TypeClass_DOUBLE: {
            double number = 0;
            value >>= number;
            return platform::fixed_point(number, 6);
        }
        case TypeClass_STRING: return plain(value.get<OUString>());
        case TypeClass_TYPE: return plain(value.get<Type>().getTypeName());
        case TypeClass_ANY: return text_at(*static_cast<const Any*>(value.getValue()), depth);
        case TypeClass_STRUCT:
        case TypeClass_EXCEPTION: {
            TypeDescription described(value.getValueTypeRef());
            described.makeComplete();
            return "(" +
                   compound_text(value.getValue(),
                                 reinterpret_cast<const typelib_CompoundTypeDescription*>(described.get()), depth) +
                   ")";
        }
        case TypeClass_SEQUENCE: return sequence_text(value, depth);
        case TypeClass_INTERFACE: return object_text(value, depth);
        default: return "?";
    }
}

std::vector<OUString> names_at(const Reference<XPropertySet>& object, const std::set<std::string>& skip) {
    std::vector<OUString> names;
    for (const css::beans::Property& p : object->getPropertySetInfo()->getProperties())
        if (!skip.contains(utf8(p.Name)))
            names.push_back(p.Name);
    // Sorting makes the text independent of the order in which the object lists its properties.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns one entry for each name, in the order of `names`, whatever fails on the way.
Properties named_at(const Reference<XPropertySet>& object, const std::vector<OUString>& names, int depth) {
    Sequence<Any> values;
    // All at once where the object can; a property that cannot be read then spoils no other.
    if (const Reference<css::beans::XMultiPropertySet> all(object, UNO_QUERY); all.is()) {
        try {
            values = all->getPropertyValues(Sequence<OUString>(names.data(), static_cast<sal_Int32>(names.size())));
        } catch (const Exception&) {
            // An empty sequence no longer matches the number of names, which sends the loop below
            // to read the properties one by one.
            values = {};
        }
    }
    Properties result;
    result.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::string text;
        try {
            text =
                text_at(values.getLength() == static_cast<sal_Int32>(names.size()) ? values[static_cast<sal_Int32>(i)]
                                                                                   : object->getPropertyValue(names[i]),
                        depth);
        } catch (const Exception&) {
            // Also reached when something nested inside the value throws: the whole property then
            // reads "?", not just the nested part.
            text = "?";
        }
        result.emplace_back(utf8(names[i]), std::move(text));
    }
    return result;
}

Properties properties_at(const Reference<XPropertySet>& object, const std::set<std::string>& skip, int depth) {
    return named_at(object, names_at(object, skip), depth);
}

}  // namespace

// Replaces control characters, line breaks and tabs included, with "?". The cast to unsigned
// matters: where `char` is signed, the bytes of non-ASCII UTF-8 characters are negative and would
// be replaced too.
std::string plain(const OUString& text) {
    std::string result = utf8(text);
    std::replace_if(
        result.begin(), result.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return result;
}

std::string value_text(const Any& value) {
    return text_at(value, kObjectDepth);
}

Properties properties_of(const Reference<XPropertySet>& object, const std::set<std::string>& skip) {
    return properties_at(object, skip, kObjectDepth);
}

// Passing this result to `properties_named` for the same object reads the same properties as
// `properties_of` with the same `skip`.
std::vector<OUString> names_to_read(const Reference<XPropertySet>& object, const std::set<std::string>& skip) {
    return names_at(object, skip);
}

Properties properties_named(const Reference<XPropertySet>& object, const std::vector<OUString>& names) {
    return named_at(object, names, kObjectDepth);
}

std::set<std::string> names_of(const Reference<XPropertySet>& object) {
    std::set<std::string> names;
    for (const css::beans::Property& p : object->getPropertySetInfo()->getProperties())
        names.insert(utf8(p.Name));
    return names;
}

// Keeps the order it is given, and ends every pair with ";", the last one included: A=1 and B=2
// give "A=1;B=2;".
std::string text_of(const Properties& properties) {
    std::string text;
    for (const auto& [name, value] : properties)
        text += name + "=" + value + ";";
    return text;
}

}  // namespace eseal::office::walk
