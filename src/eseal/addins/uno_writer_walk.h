// One pass over a Writer text: the characters a seal covers, how each is drawn, and what Writer draws among them.
#pragma once

#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <string>
#include <vector>

#include "eseal/writer_host.h"
#include "uno_writer_look.h"

namespace eseal::office {

/// Paragraphs end with CR and table cells with CR BEL; tracked deletions and page fields are not characters of the
/// text, and neither are the labels of lists and the marks of footnotes: each is the text drawn before the character
/// that follows it.
class TextWalk {
public:
    /// Without looks, the characters carry none; without `formats`, neither colour, size nor whether they are shown.
    explicit TextWalk(DrawnLooks* looks = nullptr, bool formats = true) : m_looks(looks), m_formats(formats) {}

    TextChars chars;
    /// The comments, in the order of their anchors.
    std::vector<std::string> comments;
    /// The paragraphs read may be parts of paragraphs, as those of a selection are.
    bool partial = false;

    void text(const Reference<css::container::XEnumerationAccess>& paragraphs);
    void cell(const Reference<css::container::XEnumerationAccess>& content);
    /// The text of a frame or shape: its look and place count for each of its characters.
    void frame_text(const Reference<css::uno::XInterface>& frame,
                    const Reference<css::container::XEnumerationAccess>& text);
    /// Everything read is hidden: the text of a frame whose anchor is.
    void hide_all();
    /// Text drawn after the last character goes with it.
    void finish();
    std::string joined() const;

private:
    void paragraph(const Reference<css::uno::XInterface>& paragraph);
    void text_portions(const Reference<css::container::XEnumerationAccess>& portions, bool& deleted);
    /// A portion that is no stored text: what it draws, if anything, goes before the next character.
    void drawn_portion(const std::string& type, const Reference<css::uno::XInterface>& portion, bool deleted);
    void append(const rtl::OUString& text, const Reference<css::uno::XInterface>& formats, bool hidden);
    void draw_before(const std::string& text, const std::string& uncovered);
    static bool hidden_by_field(const Reference<css::uno::XInterface>& paragraph);

    DrawnLooks* m_looks;
    bool m_formats;
    /// The look and what earlier forms left uncovered of what holds the text.
    std::string m_around;
    std::string m_around_uncovered;
    std::string m_pending;
    std::string m_pending_uncovered;
    bool m_paragraph_hidden = false;
    bool m_hidden_by_field = false;
};

}  // namespace eseal::office
