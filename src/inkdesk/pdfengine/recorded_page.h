#pragma once

#include <QImage>

#include "pdf_library.h"
#include "pdfengine/pdf_engine.h"

/// The size and rotation of a page (1-based); all zero when it cannot be read.
PdfPageInfo read_page_info(pdf_document* document, int number);

/// A page that has been run into a display list, from which both its picture and its text are made. The library
/// shows a page cropped, rotated and y downwards; everything that leaves this class is in page space again.
class RecordedPage {
public:
    /// `cookie` lets another thread cut the work short.
    RecordedPage(pdf_document* document, int number, const PdfPageInfo& info, fz_cookie* cookie = nullptr);

    /// False when the page could not be loaded or run. Nothing else may be called then.
    explicit operator bool() const { return m_recorded; }

    QImage draw(int width, int rotation) const;
    std::optional<ExtractedText> extract_page_text(std::u32string_view separator) const;
    std::vector<PdfLink> link_annotations() const;

private:
    PageBox to_page_space(fz_rect shown) const;

    PdfPageInfo m_info;
    fz_cookie* m_cookie;
    pdf_library::Owned<fz_page, fz_drop_page> m_page;
    pdf_library::Owned<fz_display_list, fz_drop_display_list> m_list;
    fz_matrix m_to_page_space = fz_identity;
    bool m_recorded = false;
};
