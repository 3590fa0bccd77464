#pragma once

#include <set>

#include "model/object_survey.h"

/// What fields hand down. A field or widget that has no entry of its own for a key of a field, say its default
/// appearance, its flags or its value, takes the one of its parent, and so on up; a form's defaults stand behind
/// them all. A change to an entry that is handed down is a change to everything that takes it.
namespace pdfseal {

/// A widget that belongs to the field and is no field of its own: it has no key that a field has.
bool is_plain_widget_of(CObjRef field, const CObj& widget);

/// Whether what the update changes in the field, from `before` to `after`, reaches nothing but the field's own
/// plain widgets. Every object that names the field as its parent or that the field lists among its kids, in either
/// revision, must be such a widget, or have an entry of its own for each entry of the field that changed. Only the
/// field's own appearance, its state and its flags are handed down to nobody.
bool changes_stay_with_own_widgets(const Document& document, const ObjectSurvey& survey, const Revision& before,
                                   const Revision& after, const IndirectObject& field_before,
                                   const IndirectObject& field_after);

/// The names that the default appearances of the revision use: of its form, of the fields under /Fields and their
/// kids, and of the annotations on its pages and their parents. A reader that draws such a field from its value looks
/// these names up in the form's default resources, so a name that the resources gain may change how it is drawn.
/// /ZaDb and /AnnotDrawFont are among them always: readers look them up for buttons and notes that they draw.
std::set<std::string> names_in_default_appearances(const Revision& revision);

}  // namespace pdfseal
