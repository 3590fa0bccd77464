#pragma once

#include "model/document.h"

namespace pdfseal {

/// What the revisions of a document show of fields and annotations, found in one walk from the newest revision to
/// the oldest. Each revision is read as its own form and its own page tree have it. What a revision shows as the one
/// after it did, the same objects under the same numbers, is not given again: the walk of an older revision goes
/// only where its update changed something, so a document whose updates each touch a few objects costs about one
/// walk, however many revisions it has.
class RevisionWalk {
public:
    /// A field that the form of the revision lists directly.
    struct Field {
        size_t revision;
        const IndirectObject* field;
    };
    /// An annotation that a page of the revision lists, with the index of that page in the revision's page tree.
    struct Annotation {
        size_t revision;
        int page;
        const IndirectObject* annotation;
    };

    explicit RevisionWalk(const Document& document);

    /// The newest revision first; within one, in the order of its /Fields.
    const std::vector<Field>& fields() const { return m_fields; }
    /// The newest revision first; within one, page by page in the order of the page tree and of each /Annots.
    const std::vector<Annotation>& annotations() const { return m_annotations; }

private:
    std::vector<Field> m_fields;
    std::vector<Annotation> m_annotations;
};

}  // namespace pdfseal
