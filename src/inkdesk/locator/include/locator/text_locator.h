#pragma once

#include <memory>
#include <string>
#include <vector>

#include "locator/global_params.h"

class PDFDoc;

/// Where a keyword is printed: in points from the lower left corner of the page as it is shown, cropped and rotated.
struct TextHit {
    int page = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;
};

/// The hits in the order in which they were found.
using TextPosResult = std::vector<TextHit>;

/// Finds a keyword in one document. The setters may come in any order; one that fails changes nothing.
class TextLocator {
public:
    static constexpr size_t kMaxKeywordBytes = 32;
    static constexpr int kMaxHits = 32;

    TextLocator();
    ~TextLocator();

    /// `data` is the PDF itself, which must outlive its use here, when it starts with "%" or is longer than 1024
    /// bytes. Otherwise it is a file's name.
    LocatorCode open_pdf(std::string_view data);

    /// A negative `first` counts both from the end and searches backwards. `last` 0 means as far as there are pages.
    LocatorCode set_search_page_range(int first, int last);
    /// The search ends at this hit. 0 asks for all, up to kMaxHits.
    LocatorCode set_search_index(int index);
    LocatorCode set_search_text(std::string_view gbk);

    /// Leaves the result empty on failure.
    LocatorCode get_text_pos(TextPosResult& result);

private:
    std::unique_ptr<PDFDoc> m_document;
    int m_first_page = 1;
    int m_last_page = 0;
    int m_index = 1;
    std::string m_keyword;
};
