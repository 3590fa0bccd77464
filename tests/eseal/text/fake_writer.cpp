#include "fake_writer.h"

#include "platform/text.h"

namespace support {
namespace {

/// The UTF-8 characters of a text.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> result;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        result.emplace_back(text.substr(i, length));
        i += length;
    }
    return result;
}

}  // namespace

FakeDocument::FakeDocument(std::string_view text) {
    for (std::string& c : characters(text))
        body.push_back({std::move(c), eseal::kAutomaticColour, 10.5F});
}

std::string FakeDocument::text() const {
    std::string text;
    for (const eseal::TextChar& c : body)
        text += c.text;
    return text;
}

void FakeDocument::type(size_t position, std::string_view character) {
    body.at(position).text = std::string(character);
    saved = false;
}

std::optional<std::string> FakeWriter::document_text() {
    if (m_document.unreadable)
        return std::nullopt;
    return m_document.text();
}

int FakeWriter::character_count() {
    return static_cast<int>(m_document.body.size());
}

std::optional<eseal::TextChars> FakeWriter::document_characters() {
    if (m_document.unreadable)
        return std::nullopt;
    return m_document.body;
}

std::optional<eseal::TextChars> FakeWriter::bookmark_characters(const std::string& name) {
    const auto found = m_document.bookmarks.find(name);
    if (found == m_document.bookmarks.end())
        return std::nullopt;
    const auto [start, end] = found->second;
    return eseal::TextChars(m_document.body.begin() + static_cast<ptrdiff_t>(start),
                            m_document.body.begin() + static_cast<ptrdiff_t>(end));
}

/// The paragraph, counted by the paragraph ends before the bookmark.
std::optional<std::string> FakeWriter::bookmark_place(const std::string& name) {
    const auto found = m_document.bookmarks.find(name);
    if (found == m_document.bookmarks.end())
        return std::nullopt;
    size_t paragraph = 0;
    for (size_t i = 0; i < found->second.first && i < m_document.body.size(); ++i)
        paragraph += m_document.body[i].text == "\r" ? 1 : 0;
    return "text " + std::to_string(paragraph);
}

std::string FakeWriter::selected_text() {
    std::string text;
    for (size_t i = m_document.selection.first; i < m_document.selection.second; ++i)
        text += m_document.body[i].text;
    return std::string(platform::trimmed(text, " \t\r\n"));
}

bool FakeWriter::SetDocProtection(const std::string& password, bool protect) {
    if (protect) {
        m_document.is_protected = true;
        m_document.password = password;
        return true;
    }
    if (password != m_document.password)
        return false;
    m_document.is_protected = false;
    return true;
}

bool FakeWriter::AddBookmarkAtSelection(const std::string& name) {
    if (m_document.selection.first == m_document.selection.second)
        return false;
    m_document.bookmarks[name] = m_document.selection;
    return true;
}

bool FakeWriter::RenameBookmark(const std::string& from, const std::string& to) {
    const auto found = m_document.bookmarks.find(from);
    if (found == m_document.bookmarks.end())
        return false;
    const auto range = found->second;
    m_document.bookmarks.erase(found);
    m_document.bookmarks[to] = range;
    return true;
}

void FakeWriter::store(const Bytes& stored_properties, const Bytes& picture, eseal::PixelSize) {
    properties = stored_properties;
    shown = !picture.empty();
    ++stores;
    m_document.saved = false;
}

}  // namespace support
