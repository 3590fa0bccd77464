/*
 * Walks the objects in use of each section once and collects their references and the furthest
 * byte reached so far. Queries then need no further parsing. The uses point at the document's own
 * entries, so the document must outlive the survey.
 */
#include "model/object_survey.h"

#include <algorithm>

namespace pdfseal {
namespace {

int64_t end_of(const IndirectObject& object, const Revision& revision) {
    // Reading was given up before the end was known, so the object counts as reaching past
    // everything, in this and all later revisions.
    if (object.ending == IndirectObject::Ending::kTooLarge)
        return INT64_MAX;
    return revision.end_of_data(object).value_or(object.span.end);
}

}  // namespace

ObjectSurvey::ObjectSurvey(const Document& document) {
    int64_t reach = 0;
    for (const XRefSection& section : document.file_info().sections()) {
        reach = std::max(reach, section.span.end);
        for (const XRefEntry& entry : section.entries) {
            if (!entry.in_use)
                continue;
            // What was loaded is not parsed again, and what was not is not kept.
            const IndirectObject* object = document.loaded(entry);
            std::optional<IndirectObject> read;
            if (!object && (read = document.read_once(entry)))
                object = &*read;
            if (!object)
                continue;
            reach = std::max(reach, end_of(*object, document.current()));
            for (const uint32_t target : object->references)
                m_uses.push_back({target, &entry});
        }
        // One value for each section, even an empty one, since reach_of() looks it up by the
        // revision's index.
        m_reach.push_back(reach);
    }
    std::sort(m_uses.begin(), m_uses.end());
}

std::vector<uint32_t> ObjectSurvey::users_of(uint32_t number, const Revision& revision) const {
    std::vector<uint32_t> users;
    const auto [first, last] = std::equal_range(m_uses.begin(), m_uses.end(), Use{number, nullptr});
    for (auto use = first; use != last; ++use) {
        // An entry that another one replaces in this revision no longer counts as a user.
        if (revision.entry(use->user->name.number) == use->user)
            users.push_back(use->user->name.number);
    }
    return users;
}

}  // namespace pdfseal
