/*
 * Turns tip markup into plain text in one pass from left to right: tags are dropped, the end of a
 * line or table row becomes a line break, and four escapes become their characters.
 */
#include "eseal/tip_text.h"

#include <array>
#include <utility>

namespace eseal {

std::string plain_tip(std::string_view markup) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kEscapes = {
        {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}};
    std::string text;
    for (size_t i = 0; i < markup.size();) {
        if (markup[i] == '<') {
            const size_t end = markup.find('>', i);
            const std::string_view tag = markup.substr(i, end == std::string_view::npos ? end : end - i + 1);
            // Breaks in a row give a single line break, and one before the first character gives
            // none.
            if ((tag == "<br>" || tag == "</tr>") && !text.empty() && text.back() != '\n')
                text += '\n';
            // A tag that is not closed swallows the rest of the markup.
            i = end == std::string_view::npos ? markup.size() : end + 1;
            continue;
        }
        if (markup[i] == '&') {
            bool replaced = false;
            for (const auto& [escape, character] : kEscapes) {
                if (markup.substr(i, escape.size()) == escape) {
                    // The result is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
                    text += character;
                    i += escape.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        text += markup[i++];
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace eseal
