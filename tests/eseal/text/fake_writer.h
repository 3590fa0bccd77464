#pragma once

#include <map>

#include "eseal/writer_host.h"

namespace support {

/// A word-processor document in memory: a body of characters with paragraph ends, comments, objects, bookmarks, a
/// selection and a protection with a password.
struct FakeDocument {
    eseal::TextChars body;
    std::vector<std::string> comments;
    std::vector<eseal::DocObject> inline_objects;
    std::vector<eseal::DocObject> floating_objects;
    /// Character positions, end excluded.
    std::map<std::string, std::pair<size_t, size_t>> bookmarks;
    std::pair<size_t, size_t> selection{0, 0};
    std::optional<eseal::TextChars> seal_cell;
    std::vector<std::string> pages;

    bool is_protected = false;
    std::string password;
    bool saved = true;
    bool unreadable = false;

    /// The body from UTF-8 text, one character each, with automatic colour and 10.5 points.
    explicit FakeDocument(std::string_view text = "合同\r第一条 甲方付款。\r");
    std::string text() const;
    /// Replaces the character at `position`.
    void type(size_t position, std::string_view character);
};

/// One seal's object in a FakeDocument.
class FakeWriter final : public eseal::WriterHost {
public:
    explicit FakeWriter(FakeDocument& document) : m_document(document) {}

    /// What the seal last stored, and how often it did.
    Bytes properties;
    int stores = 0;
    bool deleted = false;
    /// Whether it was last drawn.
    bool shown = true;
    bool movable = true;
    std::string tip;
    std::vector<std::pair<int, int>> moves;

    const void* document() const override { return &m_document; }
    std::string GetDocFullName() override { return "/home/张三/合同 一.odt"; }
    std::string display_name() override { return "a VEMOTextSealer 2"; }
    std::string version_text() override { return "Writer 7.4"; }

    std::optional<std::string> document_text() override;
    int character_count() override;
    std::optional<eseal::TextChars> document_characters() override;
    std::optional<eseal::TextChars> bookmark_characters(const std::string& name) override;
    std::optional<std::string> bookmark_place(const std::string& name) override;
    std::string selected_text() override;
    std::optional<eseal::TextChars> seal_cell() override { return m_document.seal_cell; }
    std::optional<std::vector<std::string>> comments() override { return m_document.comments; }
    std::optional<std::vector<eseal::DocObject>> inline_objects() override { return m_document.inline_objects; }
    std::optional<std::vector<eseal::DocObject>> floating_objects() override { return m_document.floating_objects; }
    std::vector<std::string> page_texts() override { return m_document.pages; }

    bool IsDocProtected() override { return m_document.is_protected; }
    bool SetDocProtection(const std::string& password, bool protect) override;
    bool saved() override { return m_document.saved; }
    void set_saved(bool saved) override { m_document.saved = saved; }
    bool AddBookmarkAtSelection(const std::string& name) override;
    bool RenameBookmark(const std::string& from, const std::string& to) override;
    void RemoveBookmark(const std::string& name) override { m_document.bookmarks.erase(name); }
    bool GoToBookmark(const std::string& name) override { return m_document.bookmarks.contains(name); }
    void collapse_selection() override { m_document.selection.first = m_document.selection.second; }
    uint32_t view_state() override { return 0x5; }
    void RestoreViewState(uint32_t) override {}
    void SetScreenUpdating(bool) override {}

    void store(const Bytes& stored_properties, const Bytes&, eseal::PixelSize) override;
    void set_tip(const std::string& text) override { tip = text; }
    void MoveSeal(int dx, int dy) override { moves.emplace_back(dx, dy); }
    void DeleteSeal() override { deleted = true; }
    void set_movable(bool on) override { movable = on; }

private:
    FakeDocument& m_document;
};

}  // namespace support
