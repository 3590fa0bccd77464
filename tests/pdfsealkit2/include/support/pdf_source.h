#pragma once

#include <map>
#include <string>
#include <vector>

/// PDF files and updates spelt out object by object, for tests in which the bytes matter.
namespace support {

using PdfObjects = std::map<int, std::string>;

struct PdfUpdate {
    PdfObjects objects;
    /// Without /Size and /Prev.
    std::string trailer = "/Root 1 0 R/Info 9 0 R";
    std::map<int, int> generations;
    /// Entries of the table that have no object in this update: number and offset.
    std::map<int, size_t> repointed;
    std::vector<int> freed;
    /// What stands before the first object.
    std::string lead = "\n";
};

/// Appends the update, or makes a new file of it when `pdf` is empty.
std::string updated(std::string pdf, const PdfUpdate& update);

std::string pdf_stream(std::string_view data, std::string_view entries = "");

/// Two pages of 300 × 300: the catalog 1, the page tree 2, the pages 3 and 5 with their contents 4 and 6, the font 7,
/// a note 8 on the first page, and the document information 9. `changes` replace these objects or add to them.
PdfObjects contract_objects(const PdfObjects& changes = {});
std::string contract(const PdfObjects& changes = {}, std::string_view more_trailer = "");

/// What stands between "obj" and "endobj" in the object's last definition.
std::string object_text(const std::string& pdf, int number);
/// The number of the last object whose text holds `part`.
int object_with(const std::string& pdf, std::string_view part);
/// The number of the object that the last occurrence of the key in the text refers to.
int target_of(const std::string& text, std::string_view key);

/// With the first occurrence of `part` replaced. Throws when there is none.
std::string replaced(std::string text, std::string_view part, std::string_view replacement);

}  // namespace support
