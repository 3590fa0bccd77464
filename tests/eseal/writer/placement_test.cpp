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
using testing::StartsWith;

/// The value of an attribute in a part of the saved document, quotes included.
std::string saved_attribute(const Path& document, const std::string& part, const std::string& name) {
    const std::string xml = support::run({"unzip", "-p", document, part}).output;
    const size_t at = xml.find(name + "=\"");
    if (at == std::string::npos)
        throw std::runtime_error("no " + name + " in " + part);
    return xml.substr(at, xml.find('"', at + name.size() + 2) + 1 - at);
}

}  // namespace

// Seals made before were measured from their paragraph, which in the last line of a page puts them past the sheet's
// foot. Where a seal stands is not signed, so such a seal still verifies; the first move, the re-centring of a
// re-sealing, measures it from its sheet, by its line.
TEST(WriterSealPlacement, ASealMeasuredFromItsParagraphVerifiesAndMovesOntoItsSheetWhenResealed) {
    const SealLog log;
    Writer writer;
    auto key = support::with_seal(support::plug_in_key());
    const Path document =
        writer.sample("旧式页底合同", "odt", support::source_folder() / "tests/eseal/writer/bottom.fodt");
    writer.open(document);
    writer.press_and_settle({"ctrl+End"});
    writer.call("AddESeal");
    support::seal_with_pin(writer, log);
    writer.save(document);
    ASSERT_TRUE(writer.quit());

    // As a seal of before: at the top of its paragraph, kept within the text's bounds.
    for (const auto& [from, to] : {std::pair{saved_attribute(document, "content.xml", "svg:y"), "svg:y=\"0in\""},
                                   {"style:vertical-rel=\"page\"", "style:vertical-rel=\"paragraph\""},
                                   {"style:horizontal-rel=\"page\"", "style:horizontal-rel=\"paragraph\""},
                                   {"style:flow-with-text=\"false\"", "style:flow-with-text=\"true\""}})
        support::edit_saved(document, "content.xml", from, to);
    writer.open(document);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证成功!"));
    writer.dismiss_report();
    support::seal_with_pin(writer, log, 1);
    writer.save(document);
    ASSERT_TRUE(writer.quit());

    EXPECT_EQ(saved_attribute(document, "content.xml", "style:vertical-rel"), "style:vertical-rel=\"page\"");
    const auto printed = support::printed_sheet(writer.sample("旧式页底合同打印", "pdf", document), "甲");
    SCOPED_TRACE(printed.trace);
    ASSERT_TRUE(printed.baseline) << "no line of the contract's party";
    ASSERT_EQ(printed.images.size(), 1U) << "the seal is not on the sheet";
    const support::SheetBox& seal = printed.images.front();
    EXPECT_GE(seal.top, printed.sheet.top);
    EXPECT_LE(seal.bottom, printed.sheet.bottom);
    EXPECT_LE(seal.top, *printed.baseline) << "the seal does not reach its line";
    EXPECT_GE(seal.bottom, *printed.baseline) << "the seal does not reach its line";
}
