/*
 * Gathers whatever decides how a piece of Writer text is drawn into one long description and
 * reduces it to a digest, so that two looks can be compared as strings. A portion's description
 * joins its own property values with those of its sections, its table cell and table, its page
 * style and the document's line numbering, plus the look handed in for a surrounding frame. What
 * lies around the text is described once and kept in the object's maps, so an instance shows the
 * document as it was when first asked, and a changed document needs a new one. The same pass
 * names, in a short Chinese label, the first feature found that seals of earlier forms did not
 * cover. UNO exceptions caught on the way leave a shorter description or a fixed mark instead of
 * ending the walk.
 */
#include "uno_writer_look.h"

#include <algorithm>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/style/LineSpacing.hpp>
#include <com/sun/star/style/LineSpacingMode.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XLineNumberingProperties.hpp>

namespace eseal::office {

using namespace css::uno;
using rtl::OUString;

namespace {

/// Of a frame or shape, also the room kept free around it, which moves the text around it and not its own (documents
/// of other formats round it).
constexpr std::string_view kLeftOutOfFrames[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};

}  // namespace

std::string DrawnLooks::digest(const std::string& description) {
    return digest_of(description);
}

std::string DrawnLooks::page_style(const std::string& name) {
    if (const auto known = m_page_styles.find(name); known != m_page_styles.end())
        return known->second;
    // This text stands only when the style is not found or cannot be read. Otherwise the style's
    // settings replace it below, name included.
    std::string description = "page:" + name;
    try {
        Reference<css::style::XStyleFamiliesSupplier> families(m_document, UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> pages(families->getStyleFamilies()->getByName("PageStyles"),
                                                     UNO_QUERY_THROW);
        if (pages->hasByName(ustr(name))) {
            const Reference<XInterface> style(pages->getByName(ustr(name)), UNO_QUERY);
            // The text grid's settings draw nothing while it is off, and documents of other formats do not keep them.
            const bool grid_off = property<sal_Int16>(style, "GridMode", -1) == 0;
            // The filter names the settings to leave out. With GridMode 0, a name such as
            // GridLines is dropped while GridMode itself stays, so switching the grid on still
            // changes the look. A style without GridMode yields -1, which does not count as off,
            // and nothing is dropped.
            description = described_properties(style, false, [grid_off](std::string_view setting) {
                return grid_off && setting.starts_with("Grid") && setting != "GridMode";
            });
        }
    } catch (const Exception&) {
    }
    // The line numbering is stored together with the style, so it reaches a portion's look through
    // its page style and needs no part of its own there.
    return m_page_styles[name] = description + line_numbers();
}

/// The document's line numbers, drawn beside the lines of its pages with a separator of any text, count only while
/// they are on: a document that numbers no lines reads as it did before they were covered.
const std::string& DrawnLooks::line_numbers() {
    if (m_line_numbers)
        return *m_line_numbers;
    // Filled with an empty string before anything is read: numbering that is off or cannot be read
    // then stays empty and is not asked for again. uncovered() relies on empty meaning that no
    // lines are numbered.
    m_line_numbers.emplace();
    try {
        Reference<css::text::XLineNumberingProperties> numbering(m_document, UNO_QUERY_THROW);
        const Reference<XInterface> settings(numbering->getLineNumberingProperties(), UNO_QUERY_THROW);
        if (property<bool>(settings, "IsOn", false))
            *m_line_numbers = "|lines:" + described_properties(settings);
    } catch (const Exception&) {
    }
    return *m_line_numbers;
}

/// Sections draw nothing while they hold their defaults, as the one that protects the document does: only what is
/// set counts, for each section from the innermost out.
std::string DrawnLooks::sections(Reference<css::text::XTextSection> section) {
    // Text in section B inside section A gives "section:B...|section:A...|". A section with an
    // empty description adds nothing, not even a separator, so wrapping text in one leaves its
    // look unchanged.
    std::string out;
    for (; section.is(); section = section->getParentSection()) {
        const auto& known = section_of(section);
        if (!known.description.empty())
            out += "section:" + known.description + "|";
    }
    return out;
}

const DrawnLooks::Known& DrawnLooks::section_of(const Reference<css::text::XTextSection>& section) {
    // The map is keyed by the object's identity, so portions that share a section share one entry.
    const XInterface* key = identity_of(section);
    if (const auto known = m_sections.find(key); known != m_sections.end())
        return known->second;
    // A section that has no BackTransparent property counts as transparent, so it has no
    // background of its own.
    return m_sections[key] = {described_properties(section, true), !property<bool>(section, "BackTransparent", true)};
}

// The table's description is stored in the cell's entry by the first call, and later calls for
// that cell ignore `table`. The first call must therefore pass the real table.
const DrawnLooks::Known& DrawnLooks::cell_of(const Reference<XInterface>& cell, const Reference<XInterface>& table) {
    const XInterface* key = identity_of(cell);
    if (const auto known = m_cells.find(key); known != m_cells.end())
        return known->second;
    return m_cells[key] = {"cell:" + described_properties(cell) + "|table:" + described_properties(table),
                           !property<bool>(cell, "BackTransparent", true)};
}

std::string DrawnLooks::cell(const Reference<XInterface>& cell, const Reference<XInterface>& table) {
    return cell.is() ? cell_of(cell, table).description : std::string();
}

/// The settings of footnotes and endnotes: how their marks are numbered and drawn.
std::string DrawnLooks::notes() {
    if (m_notes)
        return *m_notes;
    // If reading the endnote settings throws, the footnote settings already gathered are kept, and
    // that result is cached too.
    std::string out;
    try {
        if (Reference<css::text::XFootnotesSupplier> footnotes(m_document, UNO_QUERY); footnotes.is())
            out += "footnotes:" + described_properties(footnotes->getFootnoteSettings());
        if (Reference<css::text::XEndnotesSupplier> endnotes(m_document, UNO_QUERY); endnotes.is())
            out += "|endnotes:" + described_properties(endnotes->getEndnoteSettings());
    } catch (const Exception&) {
    }
    return *(m_notes = out);
}

namespace {

/// Read with a portion's own properties, though the look leaves them out or reads them apart.
constexpr const char* kReadAlong[] = {"PageStyleName", "TextSection", "Cell",
                                      "TextTable",     "CharColor",   "CharTransparence"};

}  // namespace

// Works out the property list from the first portion of a type and reuses it for the others, so
// portions of one type are taken to list the same properties. `all`, `covered` and the positions
// in `index` must stay in step, since portion() uses one index for all three and for the values
// read.
const DrawnLooks::PortionNames& DrawnLooks::portion_names(const Reference<css::beans::XPropertySet>& set,
                                                          const std::string& type) {
    // The colour switch changes which names are covered, so each type has a second entry while it
    // is on: "Text" and "Text|shape".
    const std::string key = m_black_is_automatic ? type + "|shape" : type;
    if (const auto known = m_names.find(key); known != m_names.end())
        return known->second;
    const Sequence<OUString> covered = covered_names(set, false, [this](std::string_view name) {
        return m_black_is_automatic && (name == "CharColor" || name == "CharTransparence");
    });
    PortionNames names;
    std::vector<OUString> all(covered.begin(), covered.end());
    names.covered.assign(all.size(), true);
    const Reference<css::beans::XPropertySetInfo> info = set->getPropertySetInfo();
    for (const char* name : kReadAlong) {
        // A name the set lacks is not requested, and one that is covered already is not added
        // twice. With the colour switch on, CharColor and CharTransparence were filtered out above
        // and come back here as read but not covered.
        if (!info->hasPropertyByName(OUString::createFromAscii(name)) ||
            std::find(all.begin(), all.end(), OUString::createFromAscii(name)) != all.end())
            continue;
        all.push_back(OUString::createFromAscii(name));
        names.covered.push_back(false);
    }
    for (size_t i = 0; i < all.size(); ++i)
        names.index.emplace(utf8(all[i]), static_cast<sal_Int32>(i));
    names.all = Sequence<OUString>(all.data(), static_cast<sal_Int32>(all.size()));
    return m_names.emplace(key, std::move(names)).first->second;
}

// Reads the portion's values in one call, describes the covered ones, then adds what surrounds it.
// The lookup `value` serves the rest of the method and uncovered(), so those need no further reads
// of the portion.
DrawnLooks::Portion DrawnLooks::portion(const Reference<XInterface>& portion, const std::string& around) {
    Portion result;
    std::string description;
    Sequence<Any> values;
    const PortionNames* names = nullptr;
    try {
        Reference<css::beans::XPropertySet> set(portion, UNO_QUERY_THROW);
        names = &portion_names(set, utf8(property<OUString>(portion, "TextPortionType")));
        values = read_values(portion, names->all);
        for (sal_Int32 i = 0; i < names->all.getLength(); ++i)
            if (names->covered[static_cast<size_t>(i)])
                description += utf8(names->all[i]) + "=" + described_value(values[i]) + ";";
    } catch (const Exception&) {
        // Drops whatever was described before the exception, so an unreadable portion gets the
        // same mark wherever the reading stopped. With `names` null, each lookup below gives an
        // empty Any, and extracting from that leaves the preset default in place.
        description = "!";
        names = nullptr;
    }
    const auto value = [&](std::string_view name) -> Any {
        if (!names)
            return {};
        const auto at = names->index.find(name);
        return at == names->index.end() ? Any() : values[at->second];
    };
    if (m_black_is_automatic) {
        // The automatic colour is fully transparent; black, as the other format writes it, is not.
        sal_Int32 colour = -1;
        sal_Int16 transparence = 0;
        value("CharColor") >>= colour;
        value("CharTransparence") >>= transparence;
        // Both -1 and 0 give "CharColor=auto;CharTransparence=auto;", while red (16711680) with
        // transparence 0 gives "CharColor=16711680;CharTransparence=0;".
        const bool automatic = colour == -1 || colour == 0;
        description += "CharColor=" + (automatic ? std::string("auto") : std::to_string(colour)) +
                       ";CharTransparence=" + (automatic ? std::string("auto") : std::to_string(transparence)) + ";";
    }
    Reference<css::text::XTextSection> section;
    value("TextSection") >>= section;
    Reference<XInterface> cell_of;
    value("Cell") >>= cell_of;
    Reference<XInterface> table;
    value("TextTable") >>= table;
    OUString page;
    value("PageStyleName") >>= page;
    // Must run before uncovered(): cell() stores the cell's entry with its table here, and
    // uncovered() then asks for that cell without one.
    description += "|" + sections(section) + cell(cell_of, table) + page_style(utf8(page)) + "|" + around;
    result.look = digest(description);
    result.uncovered = uncovered(value, section, cell_of);
    // What was not read at once is read from the portion itself.
    result.value = [names, values, portion](const char* name) -> Any {
        // `names` points into m_names, whose map nodes do not move when other types are added. The
        // function must not be called after this DrawnLooks is gone.
        if (names)
            if (const auto at = names->index.find(std::string_view(name)); at != names->index.end())
                return values[at->second];
        return property<Any>(portion, name);
    };
    return result;
}

std::string DrawnLooks::of_portion(const Reference<XInterface>& portion, const std::string& around) {
    return this->portion(portion, around).look;
}

std::string DrawnLooks::of_frame(const Reference<XInterface>& frame) {
    // A drawing shape's own text colour is only the default of its text, whose drawn colour its characters' looks
    // hold.
    return digest("frame:" + described_properties(frame, false, [this](std::string_view name) {
                      // With the colour switch on, a shape's text colours are left out here, so
                      // the switch must be set before the shape is described.
                      return std::find(std::begin(kLeftOutOfFrames), std::end(kLeftOutOfFrames), name) !=
                                 std::end(kLeftOutOfFrames) ||
                             (m_black_is_automatic && (name == "CharColor" || name == "CharTransparence"));
                  }));
}

std::string DrawnLooks::of_object(const Reference<XInterface>& object) {
    std::string description = described_properties(object);
    // Numbering settings belong to the document and not to the mark, so they are added here.
    // Changing the number format then changes the look of each footnote mark.
    if (supports(object, "com.sun.star.text.Footnote"))
        description += "|" + notes();
    return digest(description);
}

// Returns the label of the first match only; a struck-out portion with ruby text reports just the
// strikeout. Empty means that none of the tests matched.
std::string DrawnLooks::uncovered(const std::function<Any(std::string_view)>& value,
                                  Reference<css::text::XTextSection> section, const Reference<XInterface>& cell) {
    const auto number = [&](std::string_view name) {
        sal_Int32 n = 0;
        // An absent property leaves n at 0, which the tests below take as nothing to report.
        value(name) >>= n;
        return n;
    };
    OUString ruby;
    value("RubyText") >>= ruby;
    bool transparent = true;
    value("ParaBackTransparent") >>= transparent;
    css::style::LineSpacing spacing;
    value("ParaLineSpacing") >>= spacing;
    if (number("CharStrikeout") != 0)
        return "删除线";
    if (!ruby.isEmpty())
        return "注音";
    if (!transparent || number("FillStyle") != 0)
        return "段落背景";
    for (; section.is(); section = section->getParentSection())
        if (section_of(section).background)
            return "区域背景";
    if (cell.is() && cell_of(cell, nullptr).background)
        return "单元格背景";
    if (!line_numbers().empty())
        return "行号";
    // The first line's indent counts from the left margin: margin 500 with indent -800 starts at
    // -300 and is reported, while indent -500 starts at 0 and is an ordinary hanging indent.
    const sal_Int32 left = number("ParaLeftMargin");
    if (left < 0 || number("ParaRightMargin") < 0 || left + number("ParaFirstLineIndent") < 0)
        return "负缩进";
    if (spacing.Mode == css::style::LineSpacingMode::FIX || spacing.Mode == css::style::LineSpacingMode::LEADING ||
        (spacing.Mode == css::style::LineSpacingMode::PROP && spacing.Height < 50))
        return "行距";
    return {};
}

std::string DrawnLooks::uncovered_frame(const Reference<XInterface>& frame) {
    const sal_Int32 left = property<sal_Int32>(frame, "HoriOrientPosition");
    const sal_Int32 top = property<sal_Int32>(frame, "VertOrientPosition");
    const auto size = property<css::awt::Size>(frame, "Size");
    // Wider than any sheet that the word processor offers.
    constexpr sal_Int32 kLargestSheet = 120000;
    // Only a frame lying wholly beyond an edge is reported. With left -5000 and width 4000 its
    // right edge is at -1000, so it is; with width 6000 it reaches 1000 and is not. To the right
    // and below, the limit is the fixed 120000 (1.2 m in hundredths of a millimetre), not the size
    // of the actual page.
    if (left + size.Width < 0 || top + size.Height < 0 || left > kLargestSheet || top > kLargestSheet)
        return "文本框在页面之外";
    return {};
}

}  // namespace eseal::office
