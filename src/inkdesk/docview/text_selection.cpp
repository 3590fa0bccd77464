/*
 * Tracks the text selected by dragging over the pages, in layout space. begin sets the starting
 * point, and each extend_to reads pages not yet held, marks the characters within the dragged
 * region anew and rebuilds the highlights. GetSelectedText and contains then answer from those
 * marks and highlights. The stored boxes belong to the current layout, so the selection must be
 * cleared whenever the layout changes.
 */
#include "docview/text_selection.h"

#include <QString>
#include <algorithm>

#include "page_marks.h"
#include "pdfengine/disp_mode.h"
#include "pdfengine/pdf_engine.h"
#include "platform/text.h"

namespace {

constexpr int kLineTolerance = 16;
constexpr int kFarRight = 268'435'455;

// Right and bottom are exclusive: from 0 to 10 covers the pixels 0 to 9.
QRect between(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

bool any_contains(const std::vector<QRect>& rects, QPoint point) {
    return std::ranges::any_of(rects, [point](const QRect& rect) { return rect.contains(point); });
}

bool on_one_line(const QRect& line, const QRect& box) {
    // A box 20 high may differ by 4 at the top and at the bottom. Below a height of 5 the edges
    // must match exactly.
    const int slack = box.height() / 5;
    return std::abs(line.top() - box.top()) <= slack && std::abs(line.bottom() - box.bottom()) <= slack;
}

}  // namespace

void TextSelection::begin(QPoint start) {
    clear();
    m_start = start;
}

void TextSelection::clear() {
    m_pages.clear();
    m_highlights.clear();
}

void TextSelection::extend_to(QPoint end) {
    const int last = page_near(std::max(m_start.y(), end.y()));
    for (int page = page_near(std::min(m_start.y(), end.y())); page <= last; ++page)
        if (!m_pages.contains(page))
            m_pages[page] = read_page(page);

    const std::vector<QRect> region = GetRegion(m_start, end);
    // All pages held are marked again, not just those between the two points, so text is dropped
    // from the selection when the drag shrinks back. A character counts once its centre is inside;
    // line ends are never selected.
    for (auto& [number, text] : m_pages)
        for (Character& character : text)
            character.selected = character.code != U'\n' && any_contains(region, character.box.center());
    BuildHighlights();
}

int TextSelection::page_near(int y) const {
    // A drag may leave the layout, so the height is brought back into range before the lookup.
    return m_display.layout().page_at(std::clamp(y, 0, m_display.GetLayoutHeight()));
}

TextSelection::PageText TextSelection::read_page(int page) const {
    PageText characters;
    const auto content = m_display.page_transform(page) ? m_display.engine()->get_page_text(page, U"\n") : std::nullopt;
    if (content) {
        const std::vector<QRect> boxes = map_pdf_rects_to_wnd(m_display, page, content->boxes);
        for (size_t i = 0; i < content->text.size(); ++i)
            characters.push_back({content->text[i], boxes[i]});
    }
    return characters;
}

// Points at most 16 apart vertically make one band between them. Otherwise there are three: from
// the upper point rightwards, the full lines between, and from the left edge to the lower point.
// From (100, 50) to (30, 90) these cover the heights 42 to 58, 58 to 82 and 82 to 98.
std::vector<QRect> TextSelection::GetRegion(QPoint start, QPoint end) {
    constexpr int kHalf = kLineTolerance / 2;
    const QPoint upper = start.y() <= end.y() ? start : end;
    const QPoint lower = start.y() <= end.y() ? end : start;
    if (lower.y() - upper.y() <= kLineTolerance)
        return {
            between(std::min(start.x(), end.x()), upper.y() - kHalf, std::max(start.x(), end.x()), lower.y() + kHalf)};
    return {between(upper.x(), upper.y() - kHalf, kFarRight, upper.y() + kHalf),
            between(0, upper.y() + kHalf, kFarRight, lower.y() - kHalf),
            between(0, lower.y() - kHalf, lower.x(), lower.y() + kHalf)};
}

void TextSelection::BuildHighlights() {
    m_highlights.clear();
    for (const auto& [number, text] : m_pages) {
        for (const Character& character : text) {
            if (!character.selected || character.box.height() == 0)
                continue;
            // The first character of a line sets its top and bottom; later ones only widen it.
            if (m_highlights.empty() || !on_one_line(m_highlights.back(), character.box))
                m_highlights.push_back(character.box);
            QRect& line = m_highlights.back();
            line.setLeft(std::min(line.left(), character.box.left()));
            line.setRight(std::max(line.right(), character.box.right()));
        }
    }
    // The stretching waits until the merging is done, because on_one_line compares unstretched
    // edges.
    for (QRect& line : m_highlights)
        line.adjust(0, -line.height() / 5, 0, line.height() / 5);
}

bool TextSelection::contains(QPoint point) const {
    return any_contains(m_highlights, point);
}

std::string TextSelection::GetSelectedText() const {
    std::u32string selected;
    bool line_ended = false;
    for (const auto& [number, text] : m_pages) {
        for (const Character& character : text) {
            // Line ends are noted even though they are not selected. However many lie between two
            // selected characters, they give a single break, and none comes before the first one.
            line_ended |= character.code == U'\n';
            if (!character.selected)
                continue;
            if (std::exchange(line_ended, false) && !selected.empty())
                selected += U'\n';
            selected += character.code;
        }
    }
    return QString::fromStdU32String(selected).toStdString();
}

std::string web_search_address(std::string pattern, const std::string& text) {
    constexpr std::string_view kKept = "!'()*-./:_~%";
    std::string escaped;
    for (const char byte : platform::to_gbk(text)) {
        const auto code = static_cast<unsigned char>(byte);
        // The ASCII check comes first because isLetterOrNumber would also accept bytes above it as
        // Latin letters. A space becomes %20.
        const bool kept = (code < 0x80 && QChar::isLetterOrNumber(code)) || kKept.find(byte) != std::string_view::npos;
        escaped += kept ? std::string(1, byte) : platform::formatted("%%%02x", code);
    }
    // Only the first placeholder is filled; a pattern without one is returned unchanged.
    if (const size_t place = pattern.find("%s"); place != std::string::npos)
        pattern.replace(place, 2, escaped);
    return pattern;
}
