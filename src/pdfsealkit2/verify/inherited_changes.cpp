#include "verify/inherited_changes.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "model/annotations.h"
#include "model/bounds.h"

namespace pdfseal {
namespace {

/// The entries of a field's own widget that no reader hands down to anything beneath it.
constexpr std::string_view kOwnOnly[] = {"AP", "AS", "F"};

/// The objects that take what the field hands down: those that name it as their parent, and its kids. Readers find
/// an object by its number alone, so a parent named with another generation counts too.
std::vector<const IndirectObject*> heirs_in(const Document& document, const ObjectSurvey& survey,
                                            const Revision& revision, const IndirectObject& field) {
    std::vector<const IndirectObject*> heirs;
    for (const uint32_t user : survey.users_of(field.name.number, revision)) {
        const XRefEntry* entry = revision.entry(user);
        const IndirectObject* object = entry ? document.load(*entry) : nullptr;
        if (!object)
            continue;
        const std::span<const CObj::Entry> parents = object->value.find_all("Parent");
        if (std::any_of(parents.begin(), parents.end(), [&](const CObj::Entry& parent) {
                return parent.value.is_reference() && parent.value.reference.number == field.name.number;
            }))
            heirs.push_back(object);
    }
    for (const CObj& kid : revision.resolve(field.value["Kids"]).items)
        heirs.push_back(revision.target_of(kid));
    return heirs;
}

/// The keys of either dictionary whose values differ.
std::vector<std::string_view> changed_keys(const CObj& before, const CObj& after) {
    std::vector<std::string_view> keys;
    for (const CObj* one : {&before, &after}) {
        for (const CObj::Entry& entry : one->entries) {
            if (!same_value(before[entry.key], after[entry.key]) &&
                std::find(keys.begin(), keys.end(), entry.key) == keys.end())
                keys.push_back(entry.key);
        }
    }
    return keys;
}

/// Each name that the appearance's text holds. A name spelt with "#" escapes counts both as it is spelt and decoded.
void add_names_of(const CObj& appearance, std::set<std::string>& names) {
    const std::string_view text = appearance.as_bytes();
    constexpr std::string_view kDelimiters = "()<>[]{}/% \t\r\n\f";
    for (size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', slash + 1)) {
        const std::string_view spelt = text.substr(slash + 1, text.find_first_of(kDelimiters, slash + 1) - slash - 1);
        names.emplace(spelt);
        std::string decoded;
        for (size_t i = 0; i < spelt.size(); ++i) {
            if (spelt[i] == '#' && i + 2 < spelt.size() && std::isxdigit(static_cast<unsigned char>(spelt[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(spelt[i + 2]))) {
                decoded += static_cast<char>(std::stoi(std::string(spelt.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                decoded += spelt[i];
            }
        }
        names.insert(decoded);
    }
}

}  // namespace

bool is_plain_widget_of(CObjRef field, const CObj& widget) {
    constexpr std::string_view kFieldKeys[] = {"FT",     "T",  "TU", "TM", "V",    "DV", "Ff", "Kids", "Opt",
                                               "MaxLen", "AA", "I",  "TI", "Lock", "SV", "RV", "DS"};
    const CObj& parent = widget["Parent"];
    return widget.is_dictionary() && widget["Subtype"].is_name("Widget") && !widget.has_doubtful_keys() &&
           parent.is_reference() && parent.reference == field &&
           std::none_of(std::begin(kFieldKeys), std::end(kFieldKeys),
                        [&](std::string_view key) { return widget.has(key); });
}

bool changes_stay_with_own_widgets(const Document& document, const ObjectSurvey& survey, const Revision& before,
                                   const Revision& after, const IndirectObject& field_before,
                                   const IndirectObject& field_after) {
    std::vector<std::string_view> handed_down = changed_keys(field_before.value, field_after.value);
    std::erase_if(handed_down, [](std::string_view key) {
        return std::find(std::begin(kOwnOnly), std::end(kOwnOnly), key) != std::end(kOwnOnly);
    });
    if (handed_down.empty())
        return true;

    // An heir that the update changes is judged as a change of its own; here it counts as it stands on either side.
    for (const Revision* revision : {&before, &after}) {
        for (const IndirectObject* heir : heirs_in(document, survey, *revision, field_before)) {
            if (!heir || !heir->value.is_dictionary() || heir->value.has_doubtful_keys())
                return false;
            if (is_plain_widget_of(field_before.name, heir->value))
                continue;
            // An entry that leads to nothing is none: the heir takes the field's.
            if (!std::all_of(handed_down.begin(), handed_down.end(),
                             [&](std::string_view key) { return !revision->resolve(heir->value[key]).is_null(); }))
                return false;
        }
    }
    return true;
}

std::set<std::string> names_in_default_appearances(const Revision& revision) {
    // Readers that draw a check box or a radio button themselves take its mark from /ZaDb whatever its /DA says, and
    // the font of a note whose /DA names none from /AnnotDrawFont.
    std::set<std::string> names = {"ZaDb", "AnnotDrawFont"};
    std::unordered_set<const IndirectObject*> seen;
    const auto add = [&](const CObj& dictionary) { add_names_of(revision.resolve(dictionary["DA"]), names); };

    const CObj& form = revision.resolve(revision.catalog()["AcroForm"]);
    add(form);
    const std::vector<CObj> fields = readFields(revision);
    std::vector<const CObj*> pending;
    for (const CObj& field : fields)
        pending.push_back(&field);
    while (!pending.empty() && seen.size() <= limits::kObjectNumber) {
        const IndirectObject* node = revision.target_of(*pending.back());
        pending.pop_back();
        if (!node || !seen.insert(node).second)
            continue;
        add(node->value);
        for (const CObj& kid : revision.resolve(node->value["Kids"]).items)
            pending.push_back(&kid);
    }

    // Widgets that no field lists, and the parents that they name, are drawn too.
    for (const IndirectObject* page : page_objects(revision)) {
        for (const CObj& entry : revision.resolve(page->value["Annots"]).items) {
            add(entry);
            for (const IndirectObject* node = revision.target_of(entry); node && seen.size() <= limits::kObjectNumber;
                 node = revision.target_of(node->value["Parent"])) {
                add(node->value);
                if (!seen.insert(node).second)
                    break;
            }
        }
    }
    return names;
}

}  // namespace pdfseal
