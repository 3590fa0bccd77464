#pragma once

#include "pdfengine/pdf_engine.h"

/// Puts a link in front of `links` for each web address in a page's text that no link covers yet.
void add_text_links(const ExtractedText& page, std::vector<PdfLink>& links);
