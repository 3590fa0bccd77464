#include "model/revision_walk.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "error.h"
#include "model/annotations.h"
#include "model/bounds.h"

namespace pdfseal {
namespace {

/// Numbers of fields, each with the numbers that reading it goes through: its own, its value's, its list of kids' and
/// those of each kid in turn, as deep as fields nest.
using NumbersBeneath = std::unordered_map<uint32_t, std::vector<uint32_t>>;

/// The numbers whose objects differ between a revision and the one before it: those that its own section lists.
class Changes {
public:
    Changes() = default;
    explicit Changes(const XRefSection& section) {
        for (const XRefEntry& entry : section.entries)
            m_numbers.insert(entry.name.number);
    }

    /// 0 stands for no number.
    bool contains(uint32_t number) const { return number != 0 && m_numbers.contains(number); }
    bool contains_any(const std::vector<uint32_t>& numbers) const {
        return std::any_of(numbers.begin(), numbers.end(), [&](uint32_t number) { return contains(number); });
    }
    /// What was found beneath the fields of the revision after that holds in this one too.
    NumbersBeneath unchanged(NumbersBeneath numbers) const {
        std::erase_if(numbers, [&](const auto& field) { return contains_any(field.second); });
        return numbers;
    }

private:
    std::unordered_set<uint32_t> m_numbers;
};

uint32_t number_of(const CObj& value) {
    return value.is_reference() ? value.reference.number : 0;
}

/// What a field shows is what the revision after showed when none of the numbers beneath it changed in between.
class FieldNumbers {
public:
    /// `known` holds numbers found in the revision after, for fields beneath which nothing changed.
    FieldNumbers(Glance& glance, NumbersBeneath known) : m_glance(glance), m_numbers(std::move(known)) {}

    const std::vector<uint32_t>& of(const IndirectObject& field) {
        const auto [found, is_new] = m_numbers.try_emplace(field.name.number);
        if (is_new) {
            std::unordered_set<const IndirectObject*> seen;
            add(field, found->second, seen, 0);
        }
        return found->second;
    }

    NumbersBeneath take() { return std::move(m_numbers); }

private:
    void add(const IndirectObject& field, std::vector<uint32_t>& numbers,
             std::unordered_set<const IndirectObject*>& seen, int depth) {
        if (depth > limits::kNesting || !seen.insert(&field).second)
            return;
        const CObj& kids = field.value["Kids"];
        numbers.insert(numbers.end(), {field.name.number, number_of(field.value["V"]), number_of(kids)});
        for (const CObj& kid : m_glance.resolve(kids).items) {
            numbers.push_back(number_of(kid));
            if (const IndirectObject* object = m_glance.revision().target_of(kid))
                add(*object, numbers, seen, depth + 1);
        }
    }

    Glance& m_glance;
    NumbersBeneath m_numbers;
};

/// One reference that the walk of a page tree followed, in the order of the walk: the nodes beneath a node follow it
/// directly, up to `end`.
struct Node {
    enum class Kind : uint8_t {
        kCatalog,
        kPages,
        kPage,
        kAnnotation,
        /// Names nothing, is seen again, or is of no known type: passed over, but kept so that a change to it is seen.
        kPassedOver,
    };

    Kind kind;
    CObjRef name;
    /// One past the last node beneath it.
    size_t end;
    /// Other numbers that reading it went through (its /Type, /Kids, /Annots or /Parent), or 0.
    std::array<uint32_t, 2> also{};
};

using Tree = std::vector<Node>;

/// Pages and lists that are listed again and again can make a tree hold far more than the file does. One tree may
/// hold a node for every byte of the file, and all revisions' trees together as many as the file may make a reader go
/// over; a document beyond either is refused rather than read in part, as a part left out could hide a signature.
class Budget {
public:
    explicit Budget(int64_t file_size)
        : m_largest_tree(file_size + (int64_t{1} << 20)), m_left(limits::parsed_bytes(file_size)) {}

    void check(size_t tree_size) const {
        if (static_cast<int64_t>(tree_size) > std::min(m_largest_tree, m_left))
            throwPDFError(kDamaged);
    }
    void spend(size_t tree_size) { m_left -= static_cast<int64_t>(tree_size); }

private:
    int64_t m_largest_tree;
    int64_t m_left;
};

/// Walks the page tree of one revision. Given the tree of the revision after it and what that revision's update
/// changed, it takes over every part of that tree beneath which nothing changed, and reads only the rest.
class TreeWalk {
public:
    /// `after_fields` are the numbers beneath the fields of the revision after.
    TreeWalk(Glance& glance, FieldNumbers& fields, const Tree* after, const NumbersBeneath& after_fields,
             const Changes& changes, std::vector<RevisionWalk::Annotation>& annotations, Budget& budget)
        : m_revision(glance.revision()),
          m_glance(glance),
          m_fields(fields),
          m_after(after),
          m_annotations(annotations),
          m_budget(budget) {
        if (m_after) {
            // An annotation is also the field that it or its /Parent is, with all that lies beneath that field; the
            // kids of one field may be many, and are then looked through once.
            std::unordered_map<uint32_t, bool> changed_fields;
            const auto changed_beneath = [&](uint32_t field) {
                const auto [known, is_new] = changed_fields.try_emplace(field, false);
                if (is_new) {
                    const auto found = after_fields.find(field);
                    known->second = found != after_fields.end() && changes.contains_any(found->second);
                }
                return known->second;
            };
            m_changes_before.reserve(m_after->size() + 1);
            m_changes_before.push_back(0);
            for (const Node& node : *m_after) {
                const bool changed = changes.contains(node.name.number) || changes.contains(node.also[0]) ||
                                     changes.contains(node.also[1]) ||
                                     (node.kind == Node::Kind::kAnnotation &&
                                      (changed_beneath(node.name.number) || changed_beneath(node.also[0])));
                m_changes_before.push_back(m_changes_before.back() + (changed ? 1 : 0));
            }
        }
    }

    Tree walk() {
        const CObj& root = m_revision.trailer_value("Root");
        const std::optional<size_t> counterpart =
            m_after && !m_after->empty() && root.is_reference() && m_after->front().name == root.reference
                ? std::optional<size_t>(0)
                : std::nullopt;
        visit(root, counterpart, Node::Kind::kCatalog);
        while (!m_pending.empty()) {
            Pending& top = m_pending.back();
            if (top.next == top.kids.size()) {
                m_tree[top.node].end = m_tree.size();
                m_pending.pop_back();
                continue;
            }
            const CObj& kid = top.kids[top.next++];
            visit(kid, next_counterpart(top, kid), Node::Kind::kPages);
        }
        m_budget.spend(m_tree.size());
        return std::move(m_tree);
    }

private:
    /// A node whose kids are being walked.
    struct Pending {
        size_t node;
        std::span<const CObj> kids;
        size_t next = 0;
        /// The next kid of its counterpart in the tree after, if it has one.
        std::optional<size_t> after_kid;
        size_t after_end = 0;
    };

    /// The counterpart of a kid is the kid in the same place in the tree after, if the two name the same object.
    std::optional<size_t> next_counterpart(Pending& parent, const CObj& kid) const {
        if (!parent.after_kid || *parent.after_kid >= parent.after_end)
            return std::nullopt;
        const size_t candidate = *parent.after_kid;
        const Node& node = (*m_after)[candidate];
        if (!kid.is_reference() || node.name != kid.reference)
            return parent.after_kid = std::nullopt;
        parent.after_kid = node.end;
        return candidate;
    }

    bool is_unchanged_beneath(size_t after) const {
        return m_changes_before[(*m_after)[after].end] == m_changes_before[after];
    }

    /// `kind` is what the node is to be when it leads to an object: the catalog, or a node of the page tree.
    void visit(const CObj& entry, std::optional<size_t> counterpart, Node::Kind kind) {
        if (!entry.is_reference())
            return;
        m_budget.check(m_tree.size() + 1);
        if (counterpart && (*m_after)[*counterpart].kind != Node::Kind::kPassedOver &&
            is_unchanged_beneath(*counterpart)) {
            take_over(*counterpart);
            return;
        }
        // A catalog that holds the form holds each revision's list of fields: it is not kept.
        const IndirectObject* object =
            kind == Node::Kind::kCatalog ? m_glance.target_of(entry) : m_revision.target_of(entry);
        const size_t index = m_tree.size();
        m_tree.push_back({Node::Kind::kPassedOver, entry.reference, index + 1});
        if (!object || !m_seen.insert(key_of(entry.reference)).second)
            return;
        Node& node = m_tree.back();
        if (kind == Node::Kind::kCatalog) {
            node.kind = kind;
            open(index, std::span(&object->value["Pages"], 1), counterpart);
            return;
        }
        const CObj& type_entry = object->value["Type"];
        const CObj& type = m_revision.resolve(type_entry);
        node.also[0] = number_of(type_entry);
        if (type.is_name("Page")) {
            node.kind = Node::Kind::kPage;
            read_page(index, *object, counterpart);
        } else if (type.is_name("Pages")) {
            node.kind = Node::Kind::kPages;
            const CObj& kids = object->value["Kids"];
            node.also[1] = number_of(kids);
            open(index, m_glance.resolve(kids).items, counterpart);
        }
    }

    void open(size_t node, std::span<const CObj> kids, std::optional<size_t> counterpart) {
        Pending pending{.node = node, .kids = kids};
        if (counterpart) {
            pending.after_kid = *counterpart + 1;
            pending.after_end = (*m_after)[*counterpart].end;
        }
        m_pending.push_back(pending);
    }

    void read_page(size_t index, const IndirectObject& page, std::optional<size_t> counterpart) {
        const int page_index = m_pages++;
        const CObj& list = page.value["Annots"];
        m_tree[index].also[1] = number_of(list);
        // What the page showed in the revision after, unchanged, it shows again.
        std::unordered_set<uint64_t> shown_after;
        if (counterpart && (*m_after)[*counterpart].kind == Node::Kind::kPage) {
            for (size_t i = *counterpart + 1; i < (*m_after)[*counterpart].end; ++i) {
                if (m_changes_before[i + 1] == m_changes_before[i])
                    shown_after.insert(key_of((*m_after)[i].name));
            }
        }
        for (const CObj& entry : m_glance.resolve(list).items) {
            if (!entry.is_reference())
                continue;
            m_budget.check(m_tree.size() + 1);
            const IndirectObject* annotation = m_revision.target_of(entry);
            m_tree.push_back({Node::Kind::kAnnotation,
                              entry.reference,
                              m_tree.size() + 1,
                              {annotation ? number_of(annotation->value["Parent"]) : 0, 0}});
            // What the annotation leads to as a field: it may be one, or a kid of one.
            if (annotation) {
                m_fields.of(*annotation);
                if (const IndirectObject* parent = m_revision.target_of(annotation->value["Parent"]))
                    m_fields.of(*parent);
            }
            if (annotation && !shown_after.contains(key_of(entry.reference)))
                m_annotations.push_back({m_revision.index(), page_index, annotation});
        }
        m_tree[index].end = m_tree.size();
    }

    /// Nothing beneath changed: its pages and annotations are those that the revision after showed.
    void take_over(size_t after) {
        const size_t end = (*m_after)[after].end;
        m_budget.check(m_tree.size() + (end - after));
        const size_t shift = m_tree.size() - after;
        for (size_t i = after; i < end; ++i) {
            Node node = (*m_after)[i];
            node.end += shift;
            m_pages += node.kind == Node::Kind::kPage ? 1 : 0;
            m_tree.push_back(node);
        }
        m_seen.insert(key_of((*m_after)[after].name));
    }

    static uint64_t key_of(CObjRef name) { return uint64_t{name.number} << 32 | name.generation; }

    const Revision& m_revision;
    /// The catalog, and lists of kids and of annotations that are objects of their own, are needed only while the
    /// revision is walked.
    Glance& m_glance;
    FieldNumbers& m_fields;
    const Tree* m_after;
    /// For each node of the tree after, how many before it changed.
    std::vector<size_t> m_changes_before;
    std::vector<RevisionWalk::Annotation>& m_annotations;
    Budget& m_budget;
    Tree m_tree;
    std::vector<Pending> m_pending;
    /// The objects walked, by number and generation: within one revision these name one object each.
    std::unordered_set<uint64_t> m_seen;
    int m_pages = 0;
};

/// The fields of the form that the revision after did not show as they are.
void add_fields(Glance& glance, FieldNumbers& numbers, const Changes* changes, std::vector<uint32_t>& listed,
                std::vector<RevisionWalk::Field>& fields) {
    const Revision& revision = glance.revision();
    const std::vector<uint32_t> listed_after = std::move(listed);
    listed.clear();
    for (const CObj& entry : readFields(glance)) {
        const IndirectObject* field = revision.target_of(entry);
        if (!field)
            continue;
        listed.push_back(field->name.number);
        const bool shown_after = changes && !changes->contains_any(numbers.of(*field)) &&
                                 std::binary_search(listed_after.begin(), listed_after.end(), field->name.number);
        if (!shown_after)
            fields.push_back({revision.index(), field});
    }
    std::sort(listed.begin(), listed.end());
}

}  // namespace

RevisionWalk::RevisionWalk(const Document& document) {
    const size_t newest = document.current().index();
    Tree after;
    std::vector<uint32_t> listed_fields;
    NumbersBeneath fields_after;
    std::optional<Changes> changes;
    const Changes none;
    Budget budget(document.input().size());
    for (size_t index = newest + 1; index-- > 0;) {
        const Revision revision(document, index);
        if (index != newest)
            changes.emplace(document.file_info().sections()[index + 1]);
        Glance glance(revision);
        FieldNumbers fields(glance, changes ? changes->unchanged(fields_after) : NumbersBeneath());
        add_fields(glance, fields, changes ? &*changes : nullptr, listed_fields, m_fields);
        Tree tree = TreeWalk(glance, fields, changes ? &after : nullptr, fields_after, changes ? *changes : none,
                             m_annotations, budget)
                        .walk();
        after = std::move(tree);
        fields_after = fields.take();
    }
}

}  // namespace pdfseal
