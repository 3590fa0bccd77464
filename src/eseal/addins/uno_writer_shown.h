// What of a Writer text a reader sees: which characters are hidden, or drawn so that they cannot be read.
#pragma once

#include <com/sun/star/text/XTextSection.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <functional>
#include <rtl/ustring.hxx>

#include "eseal/writer_host.h"

namespace eseal::office {

/// Gives the value of a property of the formats of some text; void where there is none.
using Formats = std::function<css::uno::Any(const char* name)>;
/// The formats that an object's own properties give.
Formats formats_of(const css::uno::Reference<css::uno::XInterface>& object);

/// Appends the characters of `text`, formatted as `formats` says. They are hidden when the formats hide them or make
/// them unreadable, or when `hidden` says that what holds them is not shown.
void append_characters(const rtl::OUString& text, const css::uno::Reference<css::uno::XInterface>& formats,
                       TextChars& out, bool hidden = false);
void append_characters(const rtl::OUString& text, const Formats& formats, TextChars& out, bool hidden = false);

/// Whether a section, or one that holds it, is not shown: hidden, or hidden while its condition holds. A section that
/// shows always, such as the one that protects the document, is no matter.
bool section_hidden(css::uno::Reference<css::text::XTextSection> section);

/// Whether the text at a place is not shown: formatted hidden, or in a hidden section.
bool hidden_at(const css::uno::Reference<css::uno::XInterface>& place);

}  // namespace eseal::office
