#pragma once

#include <QRect>
#include <map>
#include <string>
#include <vector>

class CDispMode;

/// The text between the two ends of a drag over a display mode's pages. Everything is in layout space, so the
/// selection must be cleared when the layout changes.
class TextSelection {
public:
    explicit TextSelection(const CDispMode& display) : m_display(display) {}

    void begin(QPoint start);
    void extend_to(QPoint end);
    void clear();

    /// One rectangle for each line.
    const std::vector<QRect>& highlights() const { return m_highlights; }
    bool contains(QPoint point) const;

    /// UTF-8, with a line feed between lines.
    std::string GetSelectedText() const;

    /// One rectangle within a line. Otherwise the rest of the first line, the lines between, and the start of the last.
    static std::vector<QRect> GetRegion(QPoint start, QPoint end);

private:
    struct Character {
        char32_t code;
        QRect box;
        bool selected = false;
    };
    using PageText = std::vector<Character>;

    int page_near(int y) const;
    PageText read_page(int page) const;
    void BuildHighlights();

    const CDispMode& m_display;
    QPoint m_start;
    /// The pages that the drag has reached.
    std::map<int, PageText> m_pages;
    std::vector<QRect> m_highlights;
};

/// The pattern with the text, as %-escaped GBK, in the place of its "%s".
std::string web_search_address(std::string pattern, const std::string& text);
