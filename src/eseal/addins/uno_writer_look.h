// How Writer draws a text: what decides it, read from the property sets the office API gives for each piece of text
// and for what lies around it, so that a change of any of them, thought of or not, tells.
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextSection.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "uno_writer_values.h"

namespace eseal::office {

/// Looks of the text of one document. Page styles, sections and table cells are read once each.
class DrawnLooks {
public:
    explicit DrawnLooks(Reference<css::text::XTextDocument> document) : m_document(std::move(document)) {}

    /// A text portion's look and what of it seals of earlier forms did not cover (empty for nothing).
    struct Portion {
        std::string look;
        std::string uncovered;
        /// The values read, by name.
        std::function<css::uno::Any(const char* name)> value;
    };
    /// The look of a text portion: its own and its paragraph's formats, the sections, table cell and page style
    /// around it, and `around`, the look of what holds its text (a frame). A digest. Its properties are read at once.
    Portion portion(const Reference<css::uno::XInterface>& portion, const std::string& around = {});
    std::string of_portion(const Reference<css::uno::XInterface>& portion, const std::string& around = {});
    /// The look of a frame or drawing shape that holds text, its place on the page included.
    std::string of_frame(const Reference<css::uno::XInterface>& frame);
    /// The look of an object that the text holds and that draws something of its own: a field, a footnote's mark, a
    /// tracked change, a form field's mark.
    std::string of_object(const Reference<css::uno::XInterface>& object);

    /// What of a frame's look seals of earlier forms did not cover: a place outside its page.
    std::string uncovered_frame(const Reference<css::uno::XInterface>& frame);

    /// Text in drawing shapes: documents of other formats write its automatic colour as black, so the two read as one.
    void set_black_is_automatic(bool on) { m_black_is_automatic = on; }

    /// The digest of a description.
    static std::string digest(const std::string& description);

private:
    /// The names of a kind of portion's properties, all read at once; those covered, and where each stands.
    struct PortionNames {
        css::uno::Sequence<rtl::OUString> all;
        std::vector<bool> covered;
        std::map<std::string, sal_Int32, std::less<>> index;
    };
    /// What is known of a section or a cell: what it sets, and whether it has a background of its own.
    struct Known {
        std::string description;
        bool background = false;
    };
    const PortionNames& portion_names(const Reference<css::beans::XPropertySet>& set, const std::string& type);
    std::string uncovered(const std::function<css::uno::Any(std::string_view)>& value,
                          Reference<css::text::XTextSection> section, const Reference<css::uno::XInterface>& cell);
    std::string page_style(const std::string& name);
    std::string sections(Reference<css::text::XTextSection> section);
    const Known& section_of(const Reference<css::text::XTextSection>& section);
    std::string cell(const Reference<css::uno::XInterface>& cell, const Reference<css::uno::XInterface>& table);
    const Known& cell_of(const Reference<css::uno::XInterface>& cell, const Reference<css::uno::XInterface>& table);
    std::string notes();
    const std::string& line_numbers();

    Reference<css::text::XTextDocument> m_document;
    std::map<std::string, std::string> m_page_styles;
    std::map<const css::uno::XInterface*, Known> m_sections;
    std::map<const css::uno::XInterface*, Known> m_cells;
    std::optional<std::string> m_notes;
    std::optional<std::string> m_line_numbers;
    bool m_black_is_automatic = false;
    /// The names that each kind of portion lists, read once for each kind.
    std::map<std::string, PortionNames> m_names;
};

}  // namespace eseal::office
