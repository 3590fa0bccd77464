/*
 * Builds small PDF files as strings and finds things in them by plain text search, without
 * parsing. updated() appends one revision to the bytes it is given, with its objects, a
 * cross-reference table and a trailer that points back to the table before; contract() runs it on
 * an empty string to get a two-page document. The searches for objects and numbers run from the
 * end, so with several revisions they find the newest, and they throw if the text is not there.
 */
#include "support/pdf_source.h"

#include <stdexcept>

#include "platform/text.h"

namespace support {
namespace {

size_t last_position(const std::string& text, std::string_view part, size_t before = std::string::npos) {
    const size_t at = text.rfind(part, before);
    if (at == std::string::npos)
        throw std::runtime_error("not found: " + std::string(part));
    return at;
}

// At most 20 characters behind the last key are read; std::stoi skips white space in front and
// stops at the first character that is no digit, so "/Size 10>>" gives 10.
int last_number_after(const std::string& text, std::string_view key) {
    return std::stoi(text.substr(last_position(text, key) + key.size(), 20));
}

}  // namespace

std::string updated(std::string pdf, const PdfUpdate& update) {
    const std::string previous = pdf.empty() ? "" : "/Prev " + std::to_string(last_number_after(pdf, "startxref"));
    const int old_size = pdf.empty() ? 0 : last_number_after(pdf, "/Size");
    pdf += (pdf.empty() ? "%PDF-1.4" : "") + update.lead;

    // The loops below overwrite entries of the same number: a freed object wins over a repointed
    // one, and that over one just written.
    std::map<int, std::string> entries{{0, "0000000000 65535 f \n"}};
    for (const auto& [number, text] : update.objects) {
        const int generation = update.generations.contains(number) ? update.generations.at(number) : 0;
        // The offset is taken before the object is appended, so it is that of the first digit of
        // its number.
        entries[number] = platform::formatted("%010zu %05d n \n", pdf.size(), generation);
        pdf += platform::formatted("%d %d obj\n", number, generation) + text + "\nendobj\n";
    }
    for (const auto& [number, offset] : update.repointed)
        entries[number] = platform::formatted("%010zu 00000 n \n", offset);
    for (const int number : update.freed)
        entries[number] = "0000000000 00001 f \n";

    const size_t table = pdf.size();
    pdf += "xref\n";
    for (const auto& [number, entry] : entries)
        pdf += std::to_string(number) + " 1\n" + entry;
    // /Size must not shrink: an update of object 3 alone to a file of size 10 keeps 10, not 4.
    pdf += "trailer\n<<" + update.trailer + previous + "/Size " +
           std::to_string(std::max(old_size, entries.rbegin()->first + 1)) + ">>\nstartxref\n" + std::to_string(table) +
           "\n%%EOF\n";
    return pdf;
}

std::string pdf_stream(std::string_view data, std::string_view entries) {
    return "<<" + std::string(entries) + "/Length " + std::to_string(data.size()) + ">>stream\n" + std::string(data) +
           "\nendstream";
}

PdfObjects contract_objects(const PdfObjects& changes) {
    PdfObjects objects = changes;
    // insert() skips numbers that are there already, so the caller's objects win over these.
    objects.insert({
        {1, "<</Type/Catalog/Pages 2 0 R>>"},
        {2, "<</Type/Pages/Count 2/Kids[3 0 R 5 0 R]/MediaBox[0 0 300 300]/Resources<</Font<</F 7 0 R>>>>>>"},
        {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R]>>"},
        {4, pdf_stream("BT /F 18 Tf 30 250 Td (Pay 100 yuan) Tj ET")},
        {5, "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>"},
        {6, pdf_stream("BT /F 18 Tf 30 250 Td (Agreed) Tj ET")},
        {7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
        {8, "<</Type/Annot/Subtype/Text/Rect[260 260 280 280]/Contents(A note)>>"},
        {9, "<</Title(Contract)>>"},
    });
    return objects;
}

std::string contract(const PdfObjects& changes, std::string_view more_trailer) {
    return updated("", {contract_objects(changes), std::string(more_trailer) + PdfUpdate().trailer});
}

std::string object_text(const std::string& pdf, int number) {
    // The line break in front keeps object 1 from matching the end of "11 0 obj".
    const std::string header = "\n" + std::to_string(number) + " 0 obj";
    const size_t begin = last_position(pdf, header) + header.size();
    return std::string(platform::trimmed(pdf.substr(begin, pdf.find("endobj", begin) - begin)));
}

int object_with(const std::string& pdf, std::string_view part) {
    // Goes back from the last occurrence of the part to the object header before it, then to the
    // start of that line.
    const size_t header = last_position(pdf, " 0 obj", last_position(pdf, part));
    return std::stoi(pdf.substr(last_position(pdf, "\n", header), 20));
}

int target_of(const std::string& text, std::string_view key) {
    return last_number_after(text, key);
}

std::string replaced(std::string text, std::string_view part, std::string_view replacement) {
    const size_t at = text.find(part);
    if (at == std::string::npos)
        throw std::runtime_error("not found: " + std::string(part));
    return text.replace(at, part.size(), replacement);
}

}  // namespace support
