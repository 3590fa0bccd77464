#pragma once

#include "pdf_library.h"

/// Where a form asks readers to draw its fields from their values, its fields are drawn so from now on, as the other
/// readers do: the appearances stored in the file could show anything else. Text and choice fields get new
/// appearances from their values; check boxes and radio buttons show the state of their own appearance that the
/// value names; push buttons show their captions. Signatures and the fields of forms that ask nothing keep what is
/// stored, but for push buttons with no appearance, which readers draw from their captions anyway. Nothing is written
/// to the file.
void draw_fields_from_values(pdf_document* pdf);
