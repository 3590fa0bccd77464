#pragma once

#include "model/object_survey.h"
#include "verify/update_layout.h"

namespace pdfseal {

/// One update of a signed document.
struct Update {
    const Document& document;
    const ObjectSurvey& survey;
    Revision before;
    Revision after;
    const std::vector<Change>& changes;
    /// The annotation or field of the signature that the update ends with; null when it ends with none.
    const IndirectObject* signature;
    /// Whether that signature covers the whole update, and so may bring in more than its own annotation.
    bool vouches;
};

/// Whether every change is a listed one. All others are distrusted.
///
/// Any update may replace the document information and the metadata. One that ends with a signature may also add
/// that signature's own field and widget, or its own vendor annotation, and the information annotations written
/// with it, with all that is new beneath them; or sign an empty signature field where it stands, without bringing a
/// hidden one into view nor changing anything that another field or widget inherits from it. The catalog, the form, the
/// pages and their lists may change only so as to take these in.
///
/// An object is judged by the role that it had before the update, never by what the update says of it.
bool has_only_permitted_changes(const Update& update);

}  // namespace pdfseal
