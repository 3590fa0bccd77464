#include "eseal/form_content.h"

#include <algorithm>
#include <charconv>

#include "platform/text.h"

namespace eseal {
namespace {

/// Inputs that take typed text. Older browsers reported all of these as "text".
constexpr std::string_view kTextLikeTypes[] = {"text", "search", "email", "url",  "tel",           "number",
                                               "date", "month",  "week",  "time", "datetime-local"};

bool is_text_like(std::string_view type) {
    return type.empty() || std::ranges::find(kTextLikeTypes, type) != std::end(kTextLikeTypes);
}

/// Every line break as CR LF, whichever of CR, LF or CR LF the browser gave.
std::string with_crlf(std::string_view text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += text[i];
        }
    }
    return lines;
}

/// A list of names as it is matched: trimmed, and then between commas unless empty.
std::string wrapped(std::string_view list) {
    std::string names(platform::trimmed(list));
    if (names.empty())
        return names;
    if (names.back() != ',')
        names += ',';
    if (names.front() != ',')
        names.insert(names.begin(), ',');
    return names;
}

/// Ticks the name off the list: each occurrence between commas becomes one comma. False when it is not listed.
bool tick_off(std::string& list, std::string_view name) {
    const std::string wanted = "," + std::string(name) + ",";
    std::string rest;
    bool found = false;
    size_t from = 0;
    for (size_t at; (at = list.find(wanted, from)) != std::string::npos; from = at + wanted.size()) {
        rest.append(list, from, at - from).append(",");
        found = true;
    }
    rest.append(list, from);
    list = std::move(rest);
    return found;
}

/// Whether only commas are left: every listed name was found.
bool all_ticked(const std::string& list) {
    return std::ranges::all_of(list, [](char c) { return c == ','; });
}

/// The text between `open` and the first `close` after it, when `open` lies past the start.
std::optional<std::string_view> between(std::string_view text, std::string_view open, std::string_view close) {
    const size_t start = text.find(open);
    if (start == std::string_view::npos || start == 0)
        return std::nullopt;
    const size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos || end == 0)
        return std::nullopt;
    return text.substr(start + open.size(), end - start - open.size());
}

/// A leading decimal number, as the C library reads one; 0 without one.
int leading_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

}  // namespace

const PageForm* find_form(const PageSnapshot& page, std::string_view name) {
    const PageForm* found = nullptr;
    for (const PageForm& form : page.forms) {
        if (name.empty() || (form.name != name && form.id != name))
            continue;
        if (found)
            return nullptr;
        found = &form;
    }
    return found;
}

std::optional<std::string> field_record(const FormElement& element) {
    std::string type;
    std::string value = element.value;
    switch (element.tag) {
        case FormElement::Tag::kInput:
            if (!is_text_like(element.type))
                return std::nullopt;
            type = "text";
            break;
        case FormElement::Tag::kTextArea:
            type = "textarea";
            value = with_crlf(value);
            break;
        case FormElement::Tag::kOther: return std::nullopt;
    }
    return element.name + ";" + value + ";" + type + kRecordEnd;
}

std::string BuildFormContent(const PageSnapshot& page, std::string_view form_name, std::string_view field_list) {
    const PageForm* form = find_form(page, form_name);
    if (!form)
        return {};
    std::string list = wrapped(field_list);
    std::string records;
    for (const FormElement& element : form->elements) {
        if (element.tag == FormElement::Tag::kOther)
            continue;
        if (!list.empty() && !tick_off(list, element.name))
            continue;
        if (const auto record = field_record(element))
            records += *record;
    }
    return all_ticked(list) ? records : std::string();
}

bool FormHasFields(const PageSnapshot& page, std::string_view form_name, std::string_view field_list) {
    const PageForm* form = find_form(page, form_name);
    if (!form)
        return false;
    std::string list = wrapped(field_list);
    for (const FormElement& element : form->elements)
        if (element.tag != FormElement::Tag::kOther)
            tick_off(list, element.name);
    return all_ticked(list);
}

std::string FormSealText::joined() const {
    const std::string place = ";3:" + std::to_string(x) + "," + std::to_string(y) + ";4:";
    if (field_list.empty())
        return "1:" + form_name + ";2:" + form_text + place;
    return "1:" + form_name + ":" + field_list + ";2:" + form_text + place;
}

StoredForm ParseDisplayText(std::string_view display_text) {
    StoredForm stored;
    // The form part runs from after "1:" to the first ";2:".
    const size_t form_end = display_text.find(";2:");
    if (form_end != std::string_view::npos && form_end >= 2) {
        const std::string_view part = display_text.substr(2, form_end - 2);
        const size_t colon = part.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            stored.form_name = part.substr(0, colon);
            stored.field_list = part.substr(colon + 1);
        } else {
            stored.form_name = part;
        }
    }
    if (const auto text = between(display_text, ";2:", ";3:"))
        stored.form_text = *text;
    if (const auto place = between(display_text, ";3:", ";4:")) {
        const size_t comma = place->find(',');
        if (comma != std::string_view::npos && comma > 0)
            stored.position = {leading_number(place->substr(0, comma)), leading_number(place->substr(comma + 1))};
    }
    return stored;
}

}  // namespace eseal
