#pragma once

// Edits of a saved workbook's XML, as an outside program makes them: styles given to cells, rows, columns, sheets and
// texts, and conditional formats.

#include <stdexcept>
#include <string>

#include "platform/file.h"
#include "support/writer.h"

namespace calc_edits {

/// Names `style` in the element that starts at `at`, in place of the style it named.
inline void restyle(std::string& xml, size_t at, const std::string& style) {
    const size_t end = xml.find('>', at);
    const size_t named = xml.find("table:style-name=\"", at);
    if (named != std::string::npos && named < end) {
        const size_t value = named + std::string("table:style-name=\"").size();
        xml.replace(value, xml.find('"', value) - value, style);
    } else {
        xml.insert(xml.find_first_of(" />", at + 1), " table:style-name=\"" + style + "\"");
    }
}

/// Adds automatic styles to a saved content.xml.
inline void add_styles(std::string& xml, const std::string& styles) {
    const size_t at = xml.find("<office:automatic-styles>");
    if (at == std::string::npos)
        throw std::runtime_error("no automatic styles in the saved workbook");
    xml.insert(at + std::string("<office:automatic-styles>").size(), styles);
}

/// The start of the first element that starts with `element` at or before the cell that shows `text`.
inline size_t element_before(const std::string& xml, const std::string& text, const std::string& element) {
    const size_t shown = xml.find("<text:p>" + text + "</text:p>");
    const size_t at = shown == std::string::npos ? shown : xml.rfind(element, shown);
    if (at == std::string::npos)
        throw std::runtime_error("no " + element + " before " + text);
    return at;
}

/// Gives the cell that shows `text` a style of its own with these text properties and cell properties, and a data
/// style when one is named.
inline void style_cell(std::string& xml, const std::string& text, const std::string& properties,
                       const std::string& data_style = {}, const std::string& cell_properties = {}) {
    add_styles(xml, std::string("<style:style style:name=\"VemoCell\" style:family=\"table-cell\"") +
                        (data_style.empty() ? "" : " style:data-style-name=\"VemoData\"") + ">" +
                        (cell_properties.empty() ? "" : "<style:table-cell-properties " + cell_properties + "/>") +
                        "<style:text-properties " + properties + "/></style:style>" + data_style);
    restyle(xml, element_before(xml, text, "<table:table-cell"), "VemoCell");
}

/// Gives the row, column or sheet that starts at `element` before the cell that shows `text` a style of `family`
/// with these properties.
inline void style_line(std::string& xml, const std::string& text, const std::string& element, const std::string& family,
                       const std::string& properties) {
    add_styles(xml, "<style:style style:name=\"VemoLine\" style:family=\"" + family + "\"><style:" + family +
                        "-properties " + properties + "/></style:style>");
    restyle(xml, element_before(xml, text, element), "VemoLine");
}

/// Adds to the sheet's conditional formats one over its first four rows that applies the style `VemoCF` where
/// `condition` holds, and defines that style in styles.xml with these text properties and data style.
inline void add_conditional_format(const platform::Path& workbook, const std::string& condition,
                                   const std::string& properties, const std::string& data_style = {}) {
    support::rewrite_saved_part(workbook, "content.xml", [&](std::string& xml) {
        const size_t end = xml.find("</calcext:conditional-formats>");
        if (end == std::string::npos)
            throw std::runtime_error("no conditional formats in the saved workbook");
        xml.insert(end,
                   "<calcext:conditional-format calcext:target-range-address=\"合同.A1:合同.B4\">"
                   "<calcext:condition calcext:apply-style-name=\"VemoCF\" calcext:value=\"" +
                       condition + "\" calcext:base-cell-address=\"合同.A1\"/></calcext:conditional-format>");
    });
    support::rewrite_saved_part(workbook, "styles.xml", [&](std::string& xml) {
        const size_t at = xml.find("<office:styles>");
        if (at == std::string::npos)
            throw std::runtime_error("no styles in the saved workbook");
        xml.insert(at + std::string("<office:styles>").size(),
                   data_style + "<style:style style:name=\"VemoCF\" style:family=\"table-cell\"" +
                       (data_style.empty() ? "" : " style:data-style-name=\"VemoCFData\"") +
                       "><style:text-properties " + properties + "/></style:style>");
    });
}

/// Formats the whole text of the cell that shows `text` with a character style of its own with these properties.
inline void style_text_of_cell(std::string& xml, const std::string& text, const std::string& properties) {
    add_styles(xml, "<style:style style:name=\"VemoSpan\" style:family=\"text\"><style:text-properties " + properties +
                        "/></style:style>");
    const std::string shown = "<text:p>" + text + "</text:p>";
    const size_t at = xml.find(shown);
    if (at == std::string::npos)
        throw std::runtime_error("no cell shows " + text);
    xml.replace(at, shown.size(), "<text:p><text:span text:style-name=\"VemoSpan\">" + text + "</text:span></text:p>");
}

/// Adds an attribute to the first element that starts with `element` at or before the cell that shows `text`.
inline void mark_before(std::string& xml, const std::string& text, const std::string& element,
                        const std::string& attribute) {
    xml.insert(element_before(xml, text, element) + element.size(), " " + attribute);
}

}  // namespace calc_edits
