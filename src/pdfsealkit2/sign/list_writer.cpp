#include "sign/list_writer.h"

namespace pdfseal {
namespace {

/// Rewrites the page with its /Annots naming the array that is now an object of its own.
void replaceAnnotsEntry(IncrementalUpdate& update, const CPages& page, CObjRef annots) {
    const CObj& dictionary = page.object->value;
    std::vector<Edit> edits = cut_entries(dictionary, "Annots");
    edits.push_back(insert_at_start(dictionary, joined("/Annots", annots)));
    update.rewrite(*page.object, std::move(edits));
}

}  // namespace

ListWriter::ListWriter(IncrementalUpdate& update, const Revision& source, const CObj& entry)
    : m_update(update), m_array(source.resolve(entry)) {
    // A reference to an object that is not there stands for null, and so for an empty list.
    if (!m_array.is_null() && !m_array.is_array())
        give_up("The object string is empty!");
    if (const IndirectObject* object = source.target_of(entry); object && !update.is_shared(*object))
        m_own_object = object;
    m_name = m_own_object ? m_own_object->name : update.new_object();
}

void ListWriter::write(std::string_view new_entries) const {
    if (m_own_object)
        m_update.rewrite(*m_own_object, {insert_at_start(m_array, std::string(new_entries))});
    else
        m_update.write_object(m_name, "[", new_entries, m_update.moved_items(m_array, m_name), "]");
}

ListWriter open_annots(IncrementalUpdate& update, const Revision& source, const CPages& page) {
    const ListWriter annots(update, source, page.object->value["Annots"]);
    if (annots.is_moved())
        replaceAnnotsEntry(update, page, annots.name());
    return annots;
}

}  // namespace pdfseal
