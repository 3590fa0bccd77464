#pragma once

#include <vector>

#include "pdfengine/page_geometry.h"

enum class FitMode {
    kActualSize,  ///< one pixel to the point
    kFixedWidth,  ///< every page is `size` wide
    kFitWidth,    ///< every page, with its margins, is `size` wide
    kFitHeight,   ///< every page, with its margins, is `size` high
};

struct DisplaySetting {
    FitMode mode = FitMode::kFitWidth;
    int size = 0;
    int rotation = 0;

    bool operator==(const DisplaySetting&) const = default;
};

/// The space below the pages of a column, in pixels.
struct PageSpacing {
    int between;
    int after_last;
};

/// The places of a document's pages in one left-aligned column.
class PageLayout {
public:
    /// Above, left and right of the pages.
    static constexpr int kMargin = 8;

    PageLayout() = default;
    PageLayout(const std::vector<PdfPageInfo>& pages, const DisplaySetting& setting, PageSpacing spacing);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int page_count() const { return static_cast<int>(m_rects.size()); }

    /// Null when there is no such page.
    const PageRect* rect(int page) const;

    /// The first page that reaches y with the gap below it. 0 outside the column.
    int page_at(int y) const;

    /// The pages between two heights, from top to bottom.
    std::vector<int> visible_pages(int top, int bottom) const;

private:
    std::vector<PageRect> m_rects;
    int m_gap = 0;
    int m_width = 0;
    int m_height = 0;
};
