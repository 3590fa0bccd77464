#pragma once

#include <optional>
#include <string>

#include "eseal/page_snapshot.h"

/// The texts that a form seal signs, and how they are read back from a stored seal. Every byte here is signed, so
/// nothing is escaped: a semicolon in a value is copied as it is. All texts are GBK.
namespace eseal {

/// Closes each covered field's record.
constexpr char kRecordEnd[] = "[``]";

/// The one form of the page that the name or id names; nothing when none does, or when several elements do.
const PageForm* find_form(const PageSnapshot& page, std::string_view name);

/// The record of a field whose text a form seal covers, or nothing for a field that it leaves out: anything but a
/// text-like input or a text area. Text-like inputs (email, number, date, ...) are typed "text", and a text area's
/// lines end in CR LF, so that the same text signs alike in every browser.
std::optional<std::string> field_record(const FormElement& element);

/// The joined records of the listed fields, in the form's order; with an empty list, of all its text fields. Empty
/// when the form is missing or a listed name matches no field.
std::string BuildFormContent(const PageSnapshot& page, std::string_view form_name, std::string_view field_list);

/// Whether the form exists and every name of the list is one of its elements.
bool FormHasFields(const PageSnapshot& page, std::string_view form_name, std::string_view field_list);

struct FormSealText {
    std::string form_name;
    std::string field_list;
    /// Empty in a stored seal: the values are read from the page when it is verified.
    std::string form_text;
    int x = 0;
    int y = 0;

    /// "1:form:list;2:text;3:x,y;4:", or without ":list" for an empty list.
    std::string joined() const;
};

/// What a stored display text says. The position is missing when the text gives none.
struct StoredForm {
    std::string form_name;
    std::string field_list;
    std::string form_text;
    std::optional<std::pair<int, int>> position;
};

/// Reads the fields of a display text; a text seal's empty one gives an empty form name.
StoredForm ParseDisplayText(std::string_view display_text);

}  // namespace eseal
