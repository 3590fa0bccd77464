#pragma once

#include "pdf_library.h"

/// Where a form asks readers to draw its fields from their values, its text and choice fields are drawn so from now
/// on, as the other readers do: the appearances stored in the file could show anything else. Signatures, buttons and
/// the fields of forms that ask nothing keep their stored appearances. Nothing is written to the file.
void draw_fields_from_values(pdf_document* pdf);
