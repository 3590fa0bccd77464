#pragma once

#include "common/json_param.h"
#include "docview/page_signing.h"

class PDFEngine;

/// Turns the settings of a request into fields on the document's pages, in order. Each field is a copy of its setting
/// with the page resolved and the rectangle in page space.
///
/// A field is left out where one of `signatures` already stands, on pages rotated by 180 or 270 degrees, and for a
/// keyword in a document that may not be searched. A keyword that is not found, or a setting with neither page nor
/// keyword, ends the list. All of this is only logged.
std::vector<SigSetting> place_sign_fields(const std::vector<SigSetting>& settings, const PDFEngine& engine,
                                          const std::vector<SignatureMark>& signatures, bool locator_first);
