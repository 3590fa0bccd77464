#include "verify/update_rules.h"

#include <algorithm>
#include <set>

#include "log.h"
#include "model/annotations.h"
#include "verify/inherited_changes.h"

namespace pdfseal {
namespace {

bool is_plain_dictionary(const IndirectObject* object) {
    return object && object->value.is_dictionary() && object->ending != IndirectObject::Ending::kStream;
}

/// Starts with every changed object under suspicion, and excuses those that a rule explains.
/// The `check_` members give false for a change that is wrong whatever else is excused.
class UpdateJudge {
public:
    explicit UpdateJudge(const Update& update) : m_update(update), m_before(update.before), m_after(update.after) {
        for (const Change& change : update.changes)
            m_unexcused.insert(change.number);
    }

    bool judge() {
        if (!check_trailer() || !check_numbers() || !checkCatalogUpdate())
            return false;
        excuse_information();
        excuse_unreachable_additions();
        if (m_update.signature && ((m_update.vouches && !check_form()) || !check_signed_field() || !check_pages() ||
                                   !check_unsigned_signature()))
            return false;
        for (const uint32_t number : m_unexcused)
            refused("not cleared updated object", "it->first.ObjNo", number);
        return m_unexcused.empty();
    }

private:
    using Additions = std::vector<const IndirectObject*>;

    bool is_new(uint32_t number) const { return !m_before.entry(number) && m_after.entry(number); }
    bool is_changed(uint32_t number) const { return m_before.entry(number) != m_after.entry(number); }
    size_t old_use_count(uint32_t number) const { return m_update.survey.users_of(number, m_before).size(); }

    void excuse(uint32_t number) { m_unexcused.erase(number); }

    /// Excuses the new objects that hang beneath this one. Old objects that they refer to gain nothing by it.
    void excuse_with_new_descendants(const IndirectObject& root) {
        excuse(root.name.number);
        std::vector<uint32_t> pending = root.references;
        while (!pending.empty()) {
            const uint32_t number = pending.back();
            pending.pop_back();
            if (!is_new(number) || !m_descended.insert(number).second)
                continue;
            excuse(number);
            if (const IndirectObject* object = m_update.document.load(*m_after.entry(number)))
                pending.insert(pending.end(), object->references.begin(), object->references.end());
        }
    }

    bool check_trailer() const {
        const CObj& trailer = m_after.section().trailer;
        if (!trailer["Root"].is_reference() || !same_value(m_before.trailer_value("Root"), trailer["Root"]))
            return refused("The catalog references is changed!");
        if (!trailer["Prev"].is_integer() || !same_value(m_before.trailer_value("Encrypt"), trailer["Encrypt"]))
            return refused("The trailer is changed!");

        // The key of an encrypted document is made from its first identifier.
        const std::vector<CObj>& old_id = m_before.resolve(m_before.trailer_value("ID")).items;
        const std::vector<CObj>& new_id = m_after.resolve(trailer["ID"]).items;
        if (trailer.has("Encrypt") &&
            (old_id.empty() != new_id.empty() || (!old_id.empty() && !same_value(old_id[0], new_id[0]))))
            return refused("The trailer is changed!");

        // Some viewers drop the objects from /Size on.
        const int old_size = m_before.trailer_value("Size").as_int();
        if (!trailer["Size"].is_integer() || trailer["Size"].as_int() < old_size)
            return refused("The num of object has been changed!");
        return true;
    }

    /// A signed reference that led nowhere must go on doing so, and one that led somewhere must keep its generation.
    bool check_numbers() const {
        for (const Change& change : m_update.changes) {
            const bool is_sound = change.before ? change.after && change.after->name == change.before->name
                                                : old_use_count(change.number) == 0;
            if (!is_sound)
                return refused("The ID of the objects has been changed!", "ObjNo", change.number);
        }
        return true;
    }

    bool checkCatalogUpdate() {
        const CObj& root = m_after.trailer_value("Root");
        const CObj& before = m_before.catalog();
        const CObj& after = m_after.catalog();
        if (!compareCatalogRefs(before, after) || !is_plain_dictionary(m_after.target_of(root)) ||
            !check_metadata(before, after))
            return refused("Find catalog update after the sig!");
        excuse(root.reference.number);
        return true;
    }

    /// The catalog keeps every entry as it was signed, the page tree among them. Only an update that a signature
    /// ends may also add or grow the form, or raise the version.
    bool compareCatalogRefs(const CObj& before, const CObj& after) const {
        return m_update.vouches ? same_except(before, after, {"Metadata", "AcroForm", "Version"})
                                : same_except(before, after, {"Metadata"});
    }

    bool check_metadata(const CObj& old_catalog, const CObj& new_catalog) {
        const CObj& entry = new_catalog["Metadata"];
        const bool is_same_entry = same_value(old_catalog["Metadata"], entry);
        const IndirectObject* stream = m_after.target_of(entry);
        if (!stream || !stream->value["Subtype"].is_name("XML") || stream->value.has_doubtful_keys())
            return is_same_entry;

        const uint32_t number = stream->name.number;
        if (is_same_entry && (!is_changed(number) || old_use_count(number) != 1))
            return true;
        if (!is_same_entry && !is_new(number))
            return false;
        excuse_with_new_descendants(*stream);
        return true;
    }

    void excuse_information() {
        const CObj& entry = m_after.trailer_value("Info");
        const IndirectObject* info = m_after.target_of(entry);
        if (!is_plain_dictionary(info) || !is_changed(info->name.number))
            return;
        const bool had_only_this_role =
            same_value(m_before.trailer_value("Info"), entry) && old_use_count(info->name.number) == 0 &&
            !same_value(entry, m_before.trailer_value("Root")) && !same_value(entry, m_before.trailer_value("Encrypt"));
        if (had_only_this_role || is_new(info->name.number))
            excuse_with_new_descendants(*info);
    }

    /// A new object that nothing refers to is shown nowhere. Some writers leave such objects behind.
    void excuse_unreachable_additions() {
        const std::vector<CObj::Entry>& trailer = m_after.section().trailer.entries;
        for (const Change& change : m_update.changes) {
            const bool is_named_by_trailer = std::any_of(trailer.begin(), trailer.end(), [&](const CObj::Entry& entry) {
                return entry.value.is_reference() && entry.value.reference.number == change.number;
            });
            if (is_new(change.number) && !is_named_by_trailer &&
                m_update.survey.users_of(change.number, m_after).empty())
                excuse(change.number);
        }
    }

    /// A container stands in its dictionary, in the object that it had before, or in a new one.
    bool stays_or_moves_to_new_object(const CObj& old_entry, const CObj& new_entry) const {
        if (!new_entry.is_reference())
            return true;
        const IndirectObject* object = m_after.target_of(new_entry);
        if (same_value(old_entry, new_entry) && !is_changed(new_entry.reference.number))
            return true;
        return object && object->ending == IndirectObject::Ending::kEndobj &&
               (same_value(old_entry, new_entry) || is_new(object->name.number));
    }

    /// The objects that a list has gained. Nothing unless all old entries are still there, in order, and each new
    /// entry is a new object.
    std::optional<Additions> additions_to_list(const CObj& old_entry, const CObj& new_entry) {
        const CObj& before = m_before.resolve(old_entry);
        const CObj& after = m_after.resolve(new_entry);
        if (&before == &after && same_value(old_entry, new_entry))
            return Additions();
        if (!after.is_array() || !stays_or_moves_to_new_object(old_entry, new_entry))
            return std::nullopt;

        Additions additions;
        auto next_old = before.items.begin();
        for (const CObj& item : after.items) {
            if (next_old != before.items.end() && same_value(*next_old, item))
                ++next_old;
            else if (const IndirectObject* added = m_after.target_of(item); added && is_new(added->name.number))
                additions.push_back(added);
            else
                return std::nullopt;
        }
        if (next_old != before.items.end())
            return std::nullopt;

        // An array that also serves as something else, say as /Contents, would grow there too.
        if (const uint32_t number = new_entry.reference.number;
            new_entry.is_reference() && (is_new(number) || old_use_count(number) == 1))
            excuse(number);
        return additions;
    }

    /// It must not act, nor be read differently by different viewers.
    static bool is_inert(const IndirectObject& addition) {
        const CObj& value = addition.value;
        return is_plain_dictionary(&addition) && !value.has_doubtful_keys() && !value.has("A") && !value.has("AA");
    }

    bool check_form() {
        const CObj& old_entry = m_before.catalog()["AcroForm"];
        const CObj& new_entry = m_after.catalog()["AcroForm"];
        const CObj& before = m_before.resolve(old_entry);
        const CObj& after = m_after.resolve(new_entry);
        if (!stays_or_moves_to_new_object(old_entry, new_entry) ||
            !same_except(before, after, {"Fields", "SigFlags", "DR"}) ||
            (&before != &after && !after.is_dictionary()) ||
            !takes_in_new_resources(before["DR"], after["DR"], ResourceLevel::kCategories))
            return refused("The form is changed!");
        if (new_entry.is_reference())
            excuse(new_entry.reference.number);

        const std::optional<Additions> fields = additions_to_list(before["Fields"], after["Fields"]);
        if (!fields || !std::all_of(fields->begin(), fields->end(), [&](auto field) { return is_own_field(*field); }) ||
            !are_independent_fields(*fields))
            return refused("The fields of the form are changed!");
        for (const IndirectObject* field : *fields) {
            m_new_fields.insert(field->name.number);
            excuse_with_new_descendants(*field);
        }
        return true;
    }

    enum class ResourceLevel { kCategories, kNames };

    /// The form's default resources may gain names, for the fonts of a new signature's appearance. A name that they
    /// had keeps its value: appearances of older fields may be drawn from it.
    bool takes_in_new_resources(const CObj& old_entry, const CObj& new_entry, ResourceLevel level) {
        const CObj& before = m_before.resolve(old_entry);
        const CObj& after = m_after.resolve(new_entry);
        const auto is_unchanged = [&](const CObj& old_value, const CObj& new_value) {
            return same_value(old_value, new_value) &&
                   !(new_value.is_reference() && is_changed(new_value.reference.number));
        };
        if (is_unchanged(old_entry, new_entry))
            return true;
        if (!after.is_dictionary() || !(before.is_null() || before.is_dictionary()) || after.has_doubtful_keys() ||
            !stays_or_moves_to_new_object(old_entry, new_entry))
            return false;

        for (const CObj::Entry& entry : after.entries) {
            const CObj& old_value = before[entry.key];
            if (is_unchanged(old_value, entry.value))
                continue;
            if (level == ResourceLevel::kCategories) {
                if (!takes_in_new_resources(old_value, entry.value, ResourceLevel::kNames))
                    return false;
                continue;
            }
            const IndirectObject* added = m_after.target_of(entry.value);
            if (!old_value.is_null() || !added || !is_new(added->name.number) || is_named_by_old_appearance(entry.key))
                return false;
            excuse_with_new_descendants(*added);
        }
        const bool keeps_every_name = std::all_of(before.entries.begin(), before.entries.end(),
                                                  [&](const CObj::Entry& entry) { return after.has(entry.key); });
        if (!keeps_every_name)
            return false;
        if (const uint32_t number = new_entry.reference.number;
            new_entry.is_reference() && (is_new(number) || old_use_count(number) == 1))
            excuse(number);
        return true;
    }

    /// An older field that names a resource which the defaults lacked is drawn with whatever a reader falls back on;
    /// once the name is there, with what it names.
    bool is_named_by_old_appearance(const std::string& name) {
        if (!m_old_appearance_names)
            m_old_appearance_names = names_in_default_appearances(m_before);
        return m_old_appearance_names->contains(name);
    }

    /// The field of the signature that ends the update. Any other new field would change what the form holds: a text
    /// drawn over the signed page, a choice, a button, an empty signature field that a later signer's name fills.
    /// It holds only what a signature field holds: its value and its widgets.
    bool is_own_field(const IndirectObject& field) const {
        if (field.name != m_update.signature->name || !field.value["FT"].is_name("Sig"))
            return false;
        const CObj& kids = m_after.resolve(field.value["Kids"]);
        return std::all_of(kids.items.begin(), kids.items.end(), [&](const CObj& kid) {
            const IndirectObject* widget = m_after.target_of(kid);
            return widget && is_new(widget->name.number) && is_plain_widget_of(field.name, widget->value);
        });
    }

    static bool is_plain_widget(const CObj& widget) {
        return widget.is_dictionary() && widget["Subtype"].is_name("Widget") && !widget.has_doubtful_keys();
    }

    /// Fields of one name, and the members of one family, share their value: a new one must not join an old one.
    bool are_independent_fields(const Additions& fields) const {
        std::set<std::string> names;
        for (const IndirectObject* field : std::set(fields.begin(), fields.end())) {
            const CObj& kids = m_after.resolve(field->value["Kids"]);
            const auto is_old = [&](const CObj& kid) { return !is_new(kid.reference.number); };
            if (!is_inert(*field) || field->value.has("Parent") || field->value["T"].is_reference() ||
                std::any_of(kids.items.begin(), kids.items.end(), is_old))
                return false;
            names.insert(field_name(field->value));
        }
        if (names.empty())
            return true;
        for (const CObj& entry : readFields(m_before)) {
            const std::string name = field_name(m_before.resolve(entry));
            m_update.document.note_bytes_parsed(static_cast<int64_t>(name.size()) / 2);
            if (!name.empty() && names.contains(name))
                return false;
        }
        return true;
    }

    /// A field that was waiting for a signature may get one, and an appearance, where it stands.
    bool check_signed_field() {
        const CObjRef name = m_update.signature->name;
        const IndirectObject* before = m_before.object(name);
        const IndirectObject* after = m_after.object(name);
        if (!before || before == after)
            return true;
        if (!is_plain_dictionary(after) || !before->value["FT"].is_name("Sig") || before->value.has("V") ||
            !same_except(before->value, after->value, {"V", "AP", "AS", "F", "Ff", "MK", "DA"}) ||
            shows_what_was_hidden(before->value["F"], after->value["F"]) ||
            !changes_stay_with_own_widgets(m_update.document, m_update.survey, m_before, m_after, *before, *after))
            return refused("The signed field is changed!", "ObjNo", name.number);
        excuse_with_new_descendants(*after);
        return true;
    }

    /// A field that was hidden when it was signed must not come into view: its appearance may show anything.
    bool shows_what_was_hidden(const CObj& old_flags, const CObj& new_flags) const {
        constexpr int kInvisible = 1;
        constexpr int kHidden = 2;
        constexpr int kNoView = 32;
        constexpr int kHiding = kInvisible | kHidden | kNoView;
        const CObj& before = m_before.resolve(old_flags);
        const CObj& after = m_after.resolve(new_flags);
        if (!(before.is_null() || before.is_integer()) || !(after.is_null() || after.is_integer()))
            return true;
        return (before.as_int() & kHiding & ~after.as_int()) != 0;
    }

    /// A signature that vouches for nothing in its update may stand there, but draw nothing: its place and any
    /// appearance that it names are covered by no key of its signer's, and could show anything anywhere.
    bool check_unsigned_signature() const {
        const IndirectObject* own = m_after.object(m_update.signature->name);
        if (m_update.vouches || !own || !own->value.has("AP"))
            return true;
        return refused("The sig shows an appearance that it did not sign!", "ObjNo", own->name.number);
    }

    bool check_pages() {
        std::set<int> touched_pages;
        for (const Change& change : m_update.changes) {
            touched_pages.insert(m_update.document.page_index(change.number));
            if (const std::vector<uint32_t> users = m_update.survey.users_of(change.number, m_before);
                users.size() == 1)
                touched_pages.insert(m_update.document.page_index(users.front()));
        }
        touched_pages.erase(-1);
        return std::all_of(touched_pages.begin(), touched_pages.end(), [&](int index) {
            return check_page(m_update.document.pages()[static_cast<size_t>(index)].object->name);
        });
    }

    /// The pages of the present document are those of every revision, as no permitted update touches the page tree.
    bool check_page(CObjRef name) {
        const IndirectObject* before = m_before.object(name);
        const IndirectObject* after = m_after.object(name);
        if (!before || !is_plain_dictionary(after) || !same_except(before->value, after->value, {"Annots"}))
            return refused("The page is changed!", "ObjNo", name.number);
        excuse(name.number);

        const std::optional<Additions> annotations = additions_to_list(before->value["Annots"], after->value["Annots"]);
        if (!annotations)
            return refused("Annots changed！", "ObjNo", name.number);
        for (const IndirectObject* annotation : std::set(annotations->begin(), annotations->end())) {
            if (!is_inert(*annotation) || !belongs_to_signing(*annotation))
                return refused("Find annot update after the sig!", "ObjNo", annotation->name.number);
            excuse_with_new_descendants(*annotation);
        }
        return true;
    }

    /// The signature's own annotation, the widget of its own field, or a picture written with it.
    bool belongs_to_signing(const IndirectObject& annotation) const {
        const AnnotKind kind = kind_of_annotation(annotation.value);
        if (kind == AnnotKind::kVendorSignature)
            return annotation.name == m_update.signature->name;
        if (kind == AnnotKind::kInformation)
            return m_update.vouches;
        const CObj& parent = annotation.value["Parent"];
        if (!parent.is_reference())
            return is_plain_widget(annotation.value) && m_new_fields.contains(annotation.name.number);
        return m_new_fields.contains(parent.reference.number) && is_plain_widget_of(parent.reference, annotation.value);
    }

    const Update& m_update;
    const Revision& m_before;
    const Revision& m_after;
    std::set<uint32_t> m_unexcused;
    std::set<uint32_t> m_descended;
    std::set<uint32_t> m_new_fields;
    std::optional<std::set<std::string>> m_old_appearance_names;
};

}  // namespace

bool has_only_permitted_changes(const Update& update) {
    return UpdateJudge(update).judge();
}

}  // namespace pdfseal
