/*
 * Builds small PDF files for tests as plain text. The page methods append operators, page entries
 * and annotations to strings and return the page, so calls can be chained. SamplePdf::bytes turns
 * these into a list of object bodies, and file_of adds the object numbers, the offset table and
 * the trailer. An object's number is its index in that list plus one, so references hold only
 * while objects are appended in the expected order.
 */
#include "support/sample_pdf.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text.h"
#include "support/files.h"
#include "support/programs.h"

namespace support {
namespace {

// Each page is followed by its content, and the outline comes last.
enum Object { kCatalog = 1, kPageTree, kLatinFont, kChineseFont, kBlackAppearance, kFirstPage };

std::string reference(size_t object) {
    return " " + std::to_string(object) + " 0 R ";
}

// Pages count from 1 and take two numbers each: with kFirstPage at 6, page 1 is object 6 and page
// 3 is object 10. The object need not exist yet, so a link may point forward.
std::string page_reference(size_t page) {
    return reference(kFirstPage + 2 * (page - 1));
}

std::string numbers(std::initializer_list<double> values) {
    std::string text;
    for (const double value : values)
        text += platform::fixed_point(value, 3) + " ";
    return text;
}

std::string rectangle(const SampleBox& box) {
    return "[" + numbers({box.left, box.bottom, box.right, box.top}) + "]";
}

// Big-endian, four digits a unit, without a byte order mark: "A" gives 0041. Bookmark titles put
// FEFF in front themselves, while text shown in the Chinese font must not have it.
std::string utf16_digits(std::string_view utf8) {
    Bytes bytes;
    for (const char16_t unit : platform::to_utf16(utf8))
        append_be<uint16_t>(bytes, unit);
    return to_hex(bytes);
}

// The length counts the data alone, not the line break before "endstream".
std::string stream(const std::string& entries, const std::string& data) {
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

/// Appends the bookmarks as objects, and gives the entries by which their parent names them.
std::string add_bookmarks(std::vector<std::string>& objects, size_t parent, const std::vector<SampleBookmark>& marks) {
    if (marks.empty())
        return "";
    // All siblings get their numbers before any child does, so that Prev and Next are simply the
    // neighbouring numbers. With 7 objects and 2 marks, the marks become 8 and 9, and the first
    // child 10.
    const size_t first = objects.size() + 1;
    const size_t last = objects.size() + marks.size();
    objects.resize(last);
    for (size_t number = first; number <= last; ++number) {
        const SampleBookmark& mark = marks[number - first];
        // The call can grow the vector and move its strings, so it is finished before this mark's
        // own slot is indexed.
        const std::string children = add_bookmarks(objects, number, mark.children);
        objects[number - 1] = "<</Title<FEFF" + utf16_digits(mark.title) + ">/Parent" + reference(parent) + "/Dest[" +
                              page_reference(mark.page) + "/Fit]" + children +
                              (number > first ? "/Prev" + reference(number - 1) : "") +
                              (number < last ? "/Next" + reference(number + 1) : "") + ">>";
    }
    return "/First" + reference(first) + "/Last" + reference(last) + "/Count " + std::to_string(marks.size());
}

std::string file_of(const std::vector<std::string>& objects) {
    // One more than the objects, because the table also has entry 0, the head of the free list.
    const std::string size = std::to_string(objects.size() + 1);
    std::string file = "%PDF-1.4\n";
    std::string table = "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The header is 9 bytes, so object 1 is at 0000000009. Each entry must be exactly 20
        // bytes, which is why a space stands before the line break.
        table += platform::formatted("%010zu 00000 n \n", file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The size of the file without the table is the offset at which the table starts, as startxref
    // needs.
    return file + table + "trailer\n<</Size " + size + "/Root" + reference(kCatalog) + ">>\nstartxref\n" +
           std::to_string(file.size()) + "\n%%EOF\n";
}

}  // namespace

SamplePage::SamplePage(double width, double height) : m_entries("/MediaBox" + rectangle({0, 0, width, height})) {}

SamplePage& SamplePage::rotate(int degrees) {
    m_entries += "/Rotate " + std::to_string(degrees);
    return *this;
}

SamplePage& SamplePage::crop(const SampleBox& box) {
    m_entries += "/CropBox" + rectangle(box);
    return *this;
}

SamplePage& SamplePage::text(double x, double y, std::string_view utf8, double size) {
    // One character outside ASCII moves the whole string to the Chinese font, since a string is
    // shown in a single font. Empty text counts as ASCII. Hexadecimal strings spare any escaping
    // of parentheses.
    const bool ascii = std::ranges::all_of(utf8, [](unsigned char c) { return c < 0x80; });
    return draw((ascii ? "BT /Latin " : "BT /Chinese ") + numbers({size}) + "Tf " + numbers({x, y}) + "Td <" +
                (ascii ? to_hex(utf8) : utf16_digits(utf8)) + "> Tj ET");
}

// The "re" operator takes a corner, a width and a height, so a box from 10 to 30 across is written
// with width 20. No colour is set: the fill is black unless earlier operators on the page changed
// it.
SamplePage& SamplePage::black_box(const SampleBox& box) {
    return draw(numbers({box.left, box.bottom, box.right - box.left, box.top - box.bottom}) + "re f");
}

SamplePage& SamplePage::draw(std::string_view operators) {
    m_content.append(operators) += '\n';
    return *this;
}

SamplePage& SamplePage::link_to_page(const SampleBox& box, int page) {
    return annotate(box, "/Subtype/Link/Border[0 0 0]/Dest[" + page_reference(page) + "/Fit]");
}

SamplePage& SamplePage::link_to_uri(const SampleBox& box, std::string_view uri) {
    return annotate(box, "/Subtype/Link/Border[0 0 0]/A<</S/URI/URI<" + to_hex(uri) + ">>>");
}

// The entries must bring the subtype, as none is added here. Flag 4 makes the annotation print,
// and the viewer stretches the shared one-unit square over the box.
SamplePage& SamplePage::black_annotation(const SampleBox& box, std::string_view entries) {
    return annotate(box, std::string(entries) + "/F 4/AP<</N" + reference(kBlackAppearance) + ">>");
}

// Annotations are written inside the page object and take no numbers of their own, which keeps the
// step of two between pages.
SamplePage& SamplePage::annotate(const SampleBox& box, std::string_view entries) {
    m_annotations += "<</Type/Annot/Rect" + rectangle(box) + std::string(entries) + ">>";
    return *this;
}

std::string SamplePdf::bytes() const {
    // The fixed objects get empty slots first, so that pages start at kFirstPage. They are filled
    // in at the end, when the pages and the outline are known.
    std::vector<std::string> objects(kFirstPage - 1);
    std::string kids;
    for (size_t number = 1; number <= pages.size(); ++number) {
        const SamplePage& page = pages[number - 1];
        kids += page_reference(number);
        // The page is about to become object size + 1, so its content, pushed next, is size + 2:
        // for the first page, 6 and 7.
        objects.push_back("<</Type/Page/Parent" + reference(kPageTree) + page.m_entries + "/Resources<</Font<</Latin" +
                          reference(kLatinFont) + "/Chinese" + reference(kChineseFont) + ">>>>/Contents" +
                          reference(objects.size() + 2) +
                          (page.m_annotations.empty() ? "" : "/Annots[" + page.m_annotations + "]") + ">>");
        objects.push_back(stream("", page.m_content));
    }
    std::string outline_entry;
    if (!outline.empty()) {
        // The root's slot is taken first because the bookmarks name it as their parent, and filled
        // last because it names the first and last of them.
        objects.emplace_back();
        const size_t root = objects.size();
        const std::string children = add_bookmarks(objects, root, outline);
        objects[root - 1] = "<</Type/Outlines" + children + ">>";
        outline_entry = "/Outlines" + reference(root);
    }
    objects[kCatalog - 1] = "<</Type/Catalog/Pages" + reference(kPageTree) + outline_entry + ">>";
    objects[kPageTree - 1] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages.size()) + ">>";
    objects[kLatinFont - 1] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>";
    // No font program is embedded, so the viewer supplies the glyphs. The widths make characters 1
    // to 95 of the collection half as wide as the default.
    objects[kChineseFont - 1] =
        "<</Type/Font/Subtype/Type0/BaseFont/STSong-Light/Encoding/UniGB-UCS2-H/DescendantFonts[<</Type/Font"
        "/Subtype/CIDFontType0/BaseFont/STSong-Light/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)/Supplement 2>>"
        "/W[1 95 500]/FontDescriptor<</Type/FontDescriptor/FontName/STSong-Light/Flags 6/FontBBox[-25 -254 1000 880]"
        "/ItalicAngle 0/Ascent 880/Descent -120/CapHeight 880/StemV 93>>>>]>>";
    objects[kBlackAppearance - 1] = stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]", "0 0 1 1 re f");
    return file_of(objects);
}

platform::Path SamplePdf::save(const platform::Path& path) const {
    return write_file(path, bytes());
}

platform::Path SamplePdf::save_encrypted(const platform::Path& path, const std::vector<std::string>& options) const {
    platform::Path file = save(path);
    // The plain file is written first and qpdf then replaces it in place. The options belong to
    // "--encrypt", and the "--" added below ends them.
    std::vector<std::string> command{"qpdf", file, "--replace-input", "--allow-weak-crypto", "--encrypt"};
    command.insert(command.end(), options.begin(), options.end());
    command.emplace_back("--");
    if (const Finished qpdf = run(command); qpdf.status != 0)
        throw std::runtime_error("qpdf: " + qpdf.errors);
    return file;
}

}  // namespace support
