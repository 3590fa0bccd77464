#pragma once

#include "sign/incremental_update.h"

namespace pdfseal {

/// Puts new entries in front of an array of the source, a page's /Annots or the form's /Fields. Every old entry is
/// carried over, in order. An array that is an object of its own, used nowhere else, is rewritten; any other is copied
/// into a new object, which its dictionary must then name.
class ListWriter {
public:
    /// Takes an object number if it needs one. Gives up when `entry` is a reference to something that is no array.
    ListWriter(IncrementalUpdate& update, const Revision& source, const CObj& entry);

    bool is_moved() const { return !m_own_object; }
    CObjRef name() const { return m_name; }

    void write(std::string_view new_entries) const;

private:
    IncrementalUpdate& m_update;
    const CObj& m_array;
    const IndirectObject* m_own_object = nullptr;
    CObjRef m_name;
};

/// A writer for the page's annotations. If they move, this rewrites the page.
ListWriter open_annots(IncrementalUpdate& update, const Revision& source, const CPages& page);

}  // namespace pdfseal
