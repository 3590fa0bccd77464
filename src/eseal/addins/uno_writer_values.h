// Property values of the office API as text: the same text for equal values, read generically through the type
// library, and the one list of properties that cannot change what Writer draws.
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <functional>
#include <string>
#include <string_view>

#include "uno_common.h"

namespace eseal::office {

/// A property value as text, the same for equal values: numbers, strings, enums, structs and sequences member by
/// member; an object by what it holds where it is a list, a map, a text or a picture, and otherwise by its kind only.
std::string described_value(const css::uno::Any& value, int depth = 0);

/// The names of properties that cannot change what is drawn, or that are covered apart: the one list of what the look
/// leaves out.
bool left_out_of_look(std::string_view name);

/// Says of a property's name that it is left out too, where it draws nothing.
using LeftOut = std::function<bool(std::string_view name)>;

/// Every property of `object` but those left out, as "name=value;" in the order of their names. With `set_only`, only
/// those that can be set and hold a value other than their default.
std::string described_properties(const Reference<css::uno::XInterface>& object, bool set_only = false,
                                 const LeftOut& also = {});

/// The names of an object's properties, less those left out and `also`; with `settable`, less those that cannot be set.
css::uno::Sequence<rtl::OUString> covered_names(const Reference<css::beans::XPropertySet>& set, bool settable = false,
                                                const LeftOut& also = {});

/// The values all at once where the object can, else one by one; a property that cannot be read reads as "!".
css::uno::Sequence<css::uno::Any> read_values(const Reference<css::uno::XInterface>& object,
                                              const css::uno::Sequence<rtl::OUString>& names);

/// 32 hexadecimal digits of the SHA-256 of a description.
std::string digest_of(const std::string& description);

}  // namespace eseal::office
