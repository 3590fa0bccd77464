#include "uno_writer_walk.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/text/XFootnote.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextSection.hpp>
#include <com/sun/star/text/XTextTable.hpp>

#include "uno_writer_shown.h"

namespace eseal::office {

using namespace css::uno;
using rtl::OUString;

namespace {

/// Portions that draw nothing themselves: marks, the ends of ranges, the anchors of frames (which are read as objects).
bool draws_nothing(const std::string& type) {
    return type == "Bookmark" || type == "ReferenceMark" || type == "DocumentIndexMark" || type == "SoftPageBreak" ||
           type == "AnnotationEnd" || type == "Frame";
}

}  // namespace

void TextWalk::text(const Reference<css::container::XEnumerationAccess>& paragraphs) {
    const Reference<css::container::XEnumeration> each = paragraphs->createEnumeration();
    while (each->hasMoreElements()) {
        const Reference<XInterface> element(each->nextElement(), UNO_QUERY);
        if (Reference<css::text::XTextTable> table(element, UNO_QUERY); table.is()) {
            for (const OUString& name : table->getCellNames())
                cell(Reference<css::container::XEnumerationAccess>(table->getCellByName(name), UNO_QUERY));
            continue;
        }
        paragraph(element);
    }
}

void TextWalk::cell(const Reference<css::container::XEnumerationAccess>& content) {
    if (!content.is())
        return;
    text(content);
    if (chars.empty())
        chars.push_back({"\a", kAutomaticColour, 0.0F});
    else
        chars.push_back({"\a", chars.back().colour, chars.back().size, chars.back().hidden, chars.back().look});
}

void TextWalk::frame_text(const Reference<XInterface>& frame,
                          const Reference<css::container::XEnumerationAccess>& text) {
    if (m_looks) {
        m_around = m_looks->of_frame(frame);
        m_around_uncovered = m_looks->uncovered_frame(frame);
    }
    this->text(text);
    finish();
}

/// A paragraph is not shown in a hidden section, nor when a field of it hides it; its end is hidden with it, or when
/// its own formats hide it.
void TextWalk::paragraph(const Reference<XInterface>& paragraph) {
    Reference<css::container::XEnumerationAccess> portions(paragraph, UNO_QUERY);
    if (!portions.is())
        return;
    const size_t start = chars.size();
    m_paragraph_hidden = section_hidden(property<Reference<css::text::XTextSection>>(paragraph, "TextSection"));
    m_hidden_by_field = false;
    if (const std::string label = utf8(property<OUString>(paragraph, "ListLabelString")); !label.empty())
        draw_before(label, "编号");
    bool deleted = false;
    text_portions(portions, deleted);
    if (partial && !m_hidden_by_field)
        m_hidden_by_field = hidden_by_field(paragraph);
    if (m_hidden_by_field) {
        for (size_t i = start; i < chars.size(); ++i)
            chars[i].hidden = true;
    }
    append("\r", paragraph, m_paragraph_hidden || m_hidden_by_field);
}

/// A range that carries metadata, and a content control, holds text portions of its own: as much the paragraph's
/// text as those around it.
void TextWalk::text_portions(const Reference<css::container::XEnumerationAccess>& portions, bool& deleted) {
    const Reference<css::container::XEnumeration> each = portions->createEnumeration();
    while (each->hasMoreElements()) {
        const Reference<XInterface> portion(each->nextElement(), UNO_QUERY);
        const std::string type = utf8(property<OUString>(portion, "TextPortionType"));
        if (type == "Redline") {
            if (utf8(property<OUString>(portion, "RedlineType")) == "Delete")
                deleted = property<bool>(portion, "IsStart");
            drawn_portion(type, portion, deleted);
            continue;
        }
        if (type == "InContentMetadata" || type == "ContentControl") {
            const auto nested = property<Reference<XInterface>>(portion, type.c_str());
            if (type == "ContentControl" && m_looks)
                draw_before("\x02" + m_looks->of_object(nested), {});
            text_portions(Reference<css::container::XEnumerationAccess>(nested, UNO_QUERY_THROW), deleted);
            continue;
        }
        if (deleted) {
            drawn_portion(type, portion, deleted);
            continue;
        }
        if (type == "Annotation") {
            const auto field = property<Reference<XInterface>>(portion, "TextField");
            comments.push_back(utf8(property<OUString>(field, "Content")));
            continue;
        }
        bool hidden_field = false;
        if (type == "TextField") {
            const auto field = property<Reference<XInterface>>(portion, "TextField");
            if (supports(field, "com.sun.star.text.textfield.PageNumber") ||
                supports(field, "com.sun.star.text.textfield.PageCount")) {
                drawn_portion(type, portion, deleted);
                continue;
            }
            // A field may hide its own text, or the whole paragraph, while its condition holds.
            if (supports(field, "com.sun.star.text.textfield.HiddenParagraph") && property<bool>(field, "IsHidden"))
                m_hidden_by_field = true;
            hidden_field =
                supports(field, "com.sun.star.text.textfield.HiddenText") && property<bool>(field, "IsHidden");
            if (m_looks)
                draw_before("\x02" + m_looks->of_object(field), {});
        } else if (type != "Text") {
            drawn_portion(type, portion, deleted);
            continue;
        }
        append(Reference<css::text::XTextRange>(portion, UNO_QUERY_THROW)->getString(), portion,
               m_paragraph_hidden || hidden_field);
    }
}

/// What a portion that adds no character draws: the text of a tracked deletion, a page field's number, a footnote's
/// mark, a line break; a change's own look, as the word processor colours changes by author. A portion of a kind not
/// known here counts by its kind and look, so that nothing new passes unseen.
void TextWalk::drawn_portion(const std::string& type, const Reference<XInterface>& portion, bool deleted) {
    if (draws_nothing(type) || !m_looks)
        return;
    const Reference<css::text::XTextRange> range(portion, UNO_QUERY);
    const std::string shown = range.is() ? utf8(range->getString()) : std::string();
    if (type == "Redline") {
        draw_before("\x02" + m_looks->of_object(portion), "修订");
    } else if (deleted) {
        draw_before(shown + "\x02" + m_looks->of_portion(portion, m_around), "修订");
    } else if (type == "TextField") {
        draw_before(shown + "\x02" + m_looks->of_portion(portion, m_around) + "\x02" +
                        m_looks->of_object(property<Reference<XInterface>>(portion, "TextField")),
                    "页码");
    } else if (type == "Footnote") {
        const auto note = property<Reference<css::text::XFootnote>>(portion, "Footnote");
        std::string label = note.is() ? utf8(note->getLabel()) : std::string();
        if (note.is() && label.empty())
            label = utf8(note->getAnchor()->getString());
        // The note's own text is read where its mark stands: it is drawn at the foot of the page or the end.
        const Reference<css::text::XText> body(note, UNO_QUERY);
        draw_before(label + "\x02" + m_looks->of_portion(portion, m_around) + "\x02" + m_looks->of_object(note) +
                        "\x02" + (body.is() ? utf8(body->getString()) : std::string()),
                    "脚注");
    } else if (type == "Ruby") {
        // Where a ruby starts and ends: the ruby text and its formats are the portion's.
        draw_before(
            "\x02" + utf8(property<OUString>(portion, "RubyText")) + "\x02" + m_looks->of_portion(portion, m_around),
            property<OUString>(portion, "RubyText").isEmpty() ? std::string() : "注音");
    } else if (type == "LineBreak") {
        draw_before("\n\x02" + m_looks->of_portion(portion, m_around), {});
    } else {
        draw_before("\x03" + type + "\x02" + shown + "\x02" + m_looks->of_portion(portion, m_around), type);
    }
}

void TextWalk::append(const OUString& text, const Reference<XInterface>& formats, bool hidden) {
    const size_t first = chars.size();
    if (!m_formats) {
        append_characters(
            text, [](const char*) { return css::uno::Any(); }, chars, hidden);
        return;
    }
    if (!m_looks) {
        append_characters(text, formats, chars, hidden);
        return;
    }
    // The formats that the look reads at once serve the characters too.
    DrawnLooks::Portion read = m_looks->portion(formats, m_around);
    append_characters(text, read.value, chars, hidden);
    if (chars.size() == first)
        return;
    if (read.uncovered.empty())
        read.uncovered = m_around_uncovered;
    for (size_t i = first; i < chars.size(); ++i) {
        chars[i].look = read.look;
        chars[i].uncovered = read.uncovered;
    }
    chars[first].generated = std::move(m_pending);
    if (chars[first].uncovered.empty())
        chars[first].uncovered = std::move(m_pending_uncovered);
    m_pending.clear();
    m_pending_uncovered.clear();
}

void TextWalk::draw_before(const std::string& text, const std::string& uncovered) {
    m_pending += text;
    if (m_pending_uncovered.empty())
        m_pending_uncovered = uncovered;
}

void TextWalk::finish() {
    if (m_pending.empty() || chars.empty())
        return;
    chars.back().generated += "\x04" + m_pending;
    if (chars.back().uncovered.empty())
        chars.back().uncovered = m_pending_uncovered;
    m_pending.clear();
    m_pending_uncovered.clear();
}

/// Whether a field anywhere in the whole paragraph hides it, also where only a part of it is read.
bool TextWalk::hidden_by_field(const Reference<XInterface>& paragraph) {
    const Reference<css::text::XTextContent> content(paragraph, UNO_QUERY);
    const Reference<css::container::XEnumerationAccess> whole(content.is() ? content->getAnchor() : nullptr, UNO_QUERY);
    if (!whole.is())
        return false;
    const Reference<css::container::XEnumeration> each = whole->createEnumeration();
    if (!each->hasMoreElements())
        return false;
    TextWalk walk(nullptr, false);
    walk.paragraph(Reference<XInterface>(each->nextElement(), UNO_QUERY));
    return walk.m_hidden_by_field;
}

void TextWalk::hide_all() {
    for (TextChar& c : chars)
        c.hidden = true;
}

std::string TextWalk::joined() const {
    std::string text;
    for (const TextChar& c : chars)
        text += c.text;
    return text;
}

}  // namespace eseal::office
