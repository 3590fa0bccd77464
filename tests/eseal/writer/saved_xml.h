// Edits of a saved document's XML, as a forger makes them with any text editor.
#pragma once

#include <stdexcept>
#include <string>

namespace writer_xml {

inline void replace_first(std::string& xml, const std::string& from, const std::string& to) {
    const size_t at = xml.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("not in the saved document: " + from);
    xml.replace(at, from.size(), to);
}

/// Puts `open` before and `close` after the paragraph that holds `text`.
inline void wrap_paragraph(std::string& xml, const std::string& text, const std::string& open,
                           const std::string& close) {
    const size_t at = xml.find(text);
    const size_t start = at == std::string::npos ? at : xml.rfind("<text:p", at);
    const size_t end = at == std::string::npos ? at : xml.find("</text:p>", at);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("no paragraph holds " + text);
    xml.insert(end + std::string("</text:p>").size(), close);
    xml.insert(start, open);
}

/// Adds a style to the document's automatic styles.
inline void add_automatic_style(std::string& xml, const std::string& style) {
    if (xml.find("<office:automatic-styles/>") != std::string::npos)
        replace_first(xml, "<office:automatic-styles/>",
                      "<office:automatic-styles>" + style + "</office:automatic-styles>");
    else
        replace_first(xml, "<office:automatic-styles>", "<office:automatic-styles>" + style);
}

/// Formats `text` with a character style of its own with these text properties, inside the formats it had.
inline void style_characters(std::string& xml, const std::string& text, const std::string& properties) {
    add_automatic_style(xml, R"(<style:style style:name="VemoChars" style:family="text"><style:text-properties )" +
                                 properties + "/></style:style>");
    replace_first(xml, text, R"(<text:span text:style-name="VemoChars">)" + text + "</text:span>");
}

/// Gives the paragraph that holds `text` a paragraph style of its own, made from the one it had and `properties`
/// (the elements inside the style).
inline void style_paragraph(std::string& xml, const std::string& text, const std::string& properties) {
    const size_t at = xml.find(text);
    const size_t start = at == std::string::npos ? at : xml.rfind("<text:p", at);
    if (start == std::string::npos)
        throw std::runtime_error("no paragraph holds " + text);
    const size_t tag_end = xml.find('>', start);
    std::string tag = xml.substr(start, tag_end - start);
    std::string parent = "Standard";
    if (const size_t name = tag.find("text:style-name=\""); name != std::string::npos) {
        const size_t value = name + std::string("text:style-name=\"").size();
        const std::string old = tag.substr(value, tag.find('"', value) - value);
        // The paragraph's own automatic style, whose settings the new style takes in.
        const std::string marker = "style:name=\"" + old + "\"";
        if (const size_t own = xml.find(marker); own != std::string::npos && own < start) {
            const size_t parent_at = xml.find("style:parent-style-name=\"", own);
            const size_t own_end = xml.find("</style:style>", own);
            if (parent_at != std::string::npos && parent_at < own_end) {
                const size_t p = parent_at + std::string("style:parent-style-name=\"").size();
                parent = xml.substr(p, xml.find('"', p) - p);
            } else {
                parent = old;
            }
        } else {
            parent = old;
        }
        tag.erase(name, value - name + old.size() + 1);
    }
    tag += R"( text:style-name="VemoPara")";
    xml.replace(start, tag_end - start, tag);
    add_automatic_style(
        xml, R"(<style:style style:name="VemoPara" style:family="paragraph" style:parent-style-name=")" + parent +
                 "\">" + properties + "</style:style>");
}

}  // namespace writer_xml
