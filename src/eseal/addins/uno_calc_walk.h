#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "uno_common.h"

/// Reading an object of the spreadsheet as every property it has, not as a list of the properties known to matter: a
/// property that nobody thought of is read all the same. Only the names given to skip are left out.
namespace eseal::office::walk {

/// A text of the document, with its control characters as "?": nothing it holds can end an entry or start a label.
std::string plain(const rtl::OUString& text);

/// Any value as text: numbers, flags, texts and enumerations as themselves; structures member by member, sequences
/// element by element; an object by its properties, or its elements, a level deep. "?" for what cannot be read.
std::string value_text(const css::uno::Any& value);

/// The properties of an object, by name, each with its value as text.
using Properties = std::vector<std::pair<std::string, std::string>>;

/// Every property of the object but those named in `skip`, in the order of their names.
Properties properties_of(const Reference<css::beans::XPropertySet>& object, const std::set<std::string>& skip);

/// The same for many objects of one kind: the names to read, once, and the properties of each object by them.
std::vector<rtl::OUString> names_to_read(const Reference<css::beans::XPropertySet>& object,
                                         const std::set<std::string>& skip);
Properties properties_named(const Reference<css::beans::XPropertySet>& object, const std::vector<rtl::OUString>& names);

/// The names of the properties an object has.
std::set<std::string> names_of(const Reference<css::beans::XPropertySet>& object);

/// "name=value;" for each property.
std::string text_of(const Properties& properties);

}  // namespace eseal::office::walk
