#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

/// Small PDFs made to order: `SamplePdf{{SamplePage().text(100, 500, "签名"), SamplePage().rotate(90)}}.save("a.pdf")`.
/// Positions are PDF user space, and pages count from 1.
namespace support {

struct SampleBox {
    double left;
    double bottom;
    double right;
    double top;
};

class SamplePage {
public:
    explicit SamplePage(double width = 595, double height = 842);

    SamplePage& rotate(int degrees);
    SamplePage& crop(const SampleBox& box);

    /// ASCII is set in Helvetica, any other text in a Chinese CID font that is not embedded.
    SamplePage& text(double x, double y, std::string_view utf8, double size = 12);
    SamplePage& black_box(const SampleBox& box);
    /// Any operators. The fonts are /Latin and /Chinese.
    SamplePage& draw(std::string_view operators);

    SamplePage& link_to_page(const SampleBox& box, int page);
    SamplePage& link_to_uri(const SampleBox& box, std::string_view uri);
    /// An annotation with these further entries, whose appearance is black all over.
    SamplePage& black_annotation(const SampleBox& box, std::string_view entries);

private:
    friend struct SamplePdf;

    SamplePage& annotate(const SampleBox& box, std::string_view entries);

    std::string m_entries;
    std::string m_content;
    std::string m_annotations;
};

struct SampleBookmark {
    std::string title;
    int page;
    std::vector<SampleBookmark> children;
};

struct SamplePdf {
    std::vector<SamplePage> pages;
    std::vector<SampleBookmark> outline;

    std::string bytes() const;
    /// A relative path counts from the test's home.
    platform::Path save(const platform::Path& path) const;
    /// The same, encrypted by qpdf. `options` follow its "--encrypt": user password, owner password, key bits, …
    platform::Path save_encrypted(const platform::Path& path, const std::vector<std::string>& options) const;
};

}  // namespace support
