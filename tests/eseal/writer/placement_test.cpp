// Where the seal stands on the sheet, in the real word processor.

#include <gmock/gmock.h>

#include "support/home.h"
#include "support/printed_sheet.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

using platform::Path;
using support::kReport;
using support::SealLog;
using support::Writer;
using testing::HasSubstr;
using testing::StartsWith;

/// The first text in a part of the saved document that begins with `start` and ends with the first `end` behind it.
std::string saved_text(const Path& document, const std::string& part, const std::string& start,
                       const std::string& end) {
    const std::string xml = support::saved_part(document, part);
    const size_t at = xml.find(start);
    const size_t behind = at == std::string::npos ? at : xml.find(end, at + start.size());
    if (behind == std::string::npos)
        throw std::runtime_error("no " + start + " in " + part);
    return xml.substr(at, behind + end.size() - at);
}

}  // namespace

// Seals made before were measured from their paragraph, which in the last line of a page puts them past the sheet's
// foot. Where a seal stands is not signed, so such a seal still verifies; the first move, the re-centring of a
// re-sealing, measures it from its sheet, by its line.
TEST(WriterSealPlacement, ASealMeasuredFromItsParagraphVerifiesAndMovesOntoItsSheetWhenResealed) {
    const SealLog log;
    Writer writer;
    const struct {
        const char* format;
        const char* part;
        std::pair<std::string, std::string> offset;
        std::string at_paragraph_top;
        std::vector<std::pair<std::string, std::string>> edits;
        std::string placed_from_sheet;
    } formats[] = {
        {"odt",
         "content.xml",
         {"svg:y=\"", "\""},
         "svg:y=\"0in\"",
         {{"style:vertical-rel=\"page\"", "style:vertical-rel=\"paragraph\""},
          {"style:horizontal-rel=\"page\"", "style:horizontal-rel=\"paragraph\""},
          {"style:flow-with-text=\"false\"", "style:flow-with-text=\"true\""}},
         "style:vertical-rel=\"page\""},
        {"docx",
         "word/document.xml",
         {"<wp:positionV relativeFrom=\"page\"><wp:posOffset>", "</wp:posOffset>"},
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset>",
         {{"<wp:positionH relativeFrom=\"page\">", "<wp:positionH relativeFrom=\"column\">"},
          {"layoutInCell=\"0\"", "layoutInCell=\"1\""}},
         "<wp:positionV relativeFrom=\"page\">"},
    };
    size_t sealings = 0;
    size_t reports = 0;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        auto key = support::with_seal(support::plug_in_key());
        const Path document =
            writer.sample("旧式页底合同", f.format, support::source_folder() / "tests/eseal/writer/bottom.fodt");
        support::seal_at_the_end(writer, log, document, sealings++);

        // As a seal of before: at the top of its paragraph, kept within the text's bounds.
        const std::string offset = saved_text(document, f.part, f.offset.first, f.offset.second);
        support::edit_saved(document, f.part, offset, f.at_paragraph_top);
        for (const auto& [from, to] : f.edits)
            support::edit_saved(document, f.part, from, to);
        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith("文档中共有1个签章!全部验证成功!"));
        writer.dismiss_report();
        support::seal_with_pin(writer, log, sealings++);
        writer.save(document);
        ASSERT_TRUE(writer.quit());

        EXPECT_THAT(support::saved_part(document, f.part), HasSubstr(f.placed_from_sheet));
        const auto printed = support::printed_sheet(writer.sample("旧式页底合同打印", "pdf", document), "甲");
        EXPECT_EQ(support::misplaced(printed), "") << printed.trace;
    }
}
