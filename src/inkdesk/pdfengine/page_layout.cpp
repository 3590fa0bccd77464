#include "pdfengine/page_layout.h"

#include <algorithm>

namespace {

/// A sliver of a page, scaled to the width of the others, must not crowd them out of the range of an int.
constexpr double kMaxPageSide = 1 << 20;

struct Size {
    double width;
    double height;
};

Size shown_size(const PdfPageInfo& page, const DisplaySetting& setting) {
    // A page that could not be loaded keeps its place, as a blank A4 sheet.
    Size size = page.has_size() ? Size{page.width, page.height} : Size{595, 842};
    if (page.lies_sideways(setting.rotation))
        std::swap(size.width, size.height);

    const double whole = setting.size;
    const double inner = whole - 2 * PageLayout::kMargin;
    switch (setting.mode) {
        case FitMode::kActualSize: break;
        case FitMode::kFixedWidth: return {whole, size.height * whole / size.width};
        case FitMode::kFitWidth: return {inner, size.height * inner / size.width};
        case FitMode::kFitHeight: return {inner / size.height * size.width, inner};
    }
    return size;
}

int pixels(double length) {
    return truncated(std::clamp(length, 1.0, kMaxPageSide));
}

}  // namespace

PageLayout::PageLayout(const std::vector<PdfPageInfo>& pages, const DisplaySetting& setting, PageSpacing spacing)
    : m_gap(spacing.between) {
    int top = kMargin;
    for (const PdfPageInfo& page : pages) {
        const Size size = shown_size(page, setting);
        const PageRect rect{kMargin, top, kMargin + pixels(size.width), top + pixels(size.height), setting.rotation};
        m_rects.push_back(rect);
        m_width = std::max(m_width, rect.right + kMargin);
        m_height = rect.bottom + spacing.after_last;
        top = truncated(rect.bottom + spacing.between);
    }
}

const PageRect* PageLayout::rect(int page) const {
    return page >= 1 && page <= page_count() ? &m_rects[page - 1] : nullptr;
}

int PageLayout::page_at(int y) const {
    if (y < 0 || y > m_height)
        return 0;
    const auto found =
        std::partition_point(m_rects.begin(), m_rects.end(), [&](const PageRect& r) { return r.bottom + m_gap <= y; });
    return std::min(static_cast<int>(found - m_rects.begin()) + 1, page_count());
}

std::vector<int> PageLayout::visible_pages(int top, int bottom) const {
    std::vector<int> pages;
    if (m_rects.empty() || top > m_height)
        return pages;
    // A page of which only the gap below it is left has gone out of sight.
    const int first = page_at(std::clamp(top + m_gap, 0, m_height));
    const int last = std::max(first, page_at(std::clamp(bottom - 1, 0, m_height)));
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}
