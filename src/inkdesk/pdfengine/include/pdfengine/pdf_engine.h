#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "pdfengine/page_geometry.h"
#include "platform/file.h"

class QImage;

class IInputPassword {
public:
    /// The password, or nothing when the user gives up.
    virtual std::optional<std::string> Ask() = 0;

protected:
    ~IInputPassword() = default;
};

enum class LinkKind { kGoTo, kUri, kOther };

/// A link on a page or in the outline. Ask its engine where it leads.
struct PdfLink {
    PageBox rect;
    std::string destination;
};

struct TocItem {
    std::string title;
    PdfLink link;
};

class ITocTree {
public:
    using Handle = uintptr_t;
    static constexpr Handle kRoot = 0;

    /// The handle of the new item. 0 refuses it, and with it its children and the siblings that follow.
    virtual Handle AddItem(Handle parent, const TocItem& item) = 0;

protected:
    ~ITocTree() = default;
};

/// The text of a page. Box i belongs to character i; those of a line separator are all zero.
struct ExtractedText {
    std::u32string text;
    std::vector<PageBox> boxes;
};

/// Whether the rendering library reads the file through its cross-reference tables. False when it has to repair the
/// file, rebuilding the tables from whatever objects it finds: it may then show objects that no table lists, and so
/// something else than a signature covers. False too when it cannot read the file at all.
bool is_read_without_repair(ByteView content);

/// Whether every annotation and field that the document had when its first `signed_end` bytes were all of it is
/// drawn now exactly as it was then, each on its own, as the reader shows it. Signature widgets are left out. False
/// too when either cannot be read.
bool draws_earlier_annotations_alike(ByteView content, int64_t signed_end);

/// `draws_earlier_annotations_alike` for each signature of one document: the document as it is now is opened and
/// drawn once for all of them. `content` must outlive it.
class DrawnAnnotations {
public:
    explicit DrawnAnnotations(ByteView content);
    ~DrawnAnnotations();
    DrawnAnnotations(const DrawnAnnotations&) = delete;
    DrawnAnnotations& operator=(const DrawnAnnotations&) = delete;

    bool are_alike_since(int64_t signed_end);

private:
    struct Now;
    ByteView m_content;
    std::unique_ptr<Now> m_now;
};

/// One open PDF. Pages count from 1. Any thread may call it, except that `open` and `unload` must not overlap another
/// call. All engines of a process take turns at the rendering library.
class PDFEngine {
public:
    /// With `hide_file` (the setting HidePDF), unloading hides the file from file managers.
    explicit PDFEngine(bool hide_file = false);
    ~PDFEngine();

    /// Reads the file whole, so what happens to it later changes nothing here. Asks for a password until one fits.
    bool open(const platform::Path& path, IInputPassword* prompt = nullptr);
    void unload();

    /// The path last given to `open`.
    const platform::Path& path() const { return m_path; }
    int page_count() const { return static_cast<int>(m_pages.size()); }
    /// The title in the document's information, in UTF-8; empty without one.
    std::string title() const;

    /// All zero for a page that is not there or cannot be loaded.
    PdfPageInfo get_page_info(int page) const;

    /// The page with its annotations and form fields, on white, turned clockwise by `rotation` on top of its own.
    /// `width` is that of the unrotated page, in pixels. Null on failure, and when asked to stop.
    QImage render_page(int page, int width, int rotation, const std::stop_token& stop = {});

    /// `separator` follows each line. Control characters become blanks.
    std::optional<ExtractedText> get_page_text(int page, std::u32string_view separator) const;

    /// The link annotations and the web addresses in the text, once the page has been rendered. Never waits.
    std::vector<PdfLink> get_page_links(int page) const;

    bool has_outline() const;
    void fill_toc(ITocTree& tree) const;

    static LinkKind get_link_kind(const PdfLink& link);
    /// 0 unless the link leads to a page of this document.
    int get_link_page(const PdfLink& link) const;
    /// As the document has it, whatever its scheme. Nothing for other kinds of link.
    static std::optional<std::string> get_link_uri(const PdfLink& link);

private:
    struct Document;

    bool load(IInputPassword* prompt);
    bool has_links(int page) const;

    bool m_hide_file;
    platform::Path m_path;
    std::unique_ptr<Document> m_document;
    std::vector<PdfPageInfo> m_pages;
    mutable std::mutex m_links_lock;
    std::map<int, std::vector<PdfLink>> m_links;
};
