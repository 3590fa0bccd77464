// What a seal covers of text that the real word processor does not show, and of seals made before it covered that.

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "saved_xml.h"
#include "support/home.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

namespace fs = std::filesystem;
using platform::Path;
using support::SealLog;
using support::Writer;
using testing::HasSubstr;
using testing::StartsWith;
using namespace writer_xml;

constexpr char kValid[] = "文档中共有1个签章!全部验证成功!";
constexpr char kInvalid[] = "文档中共有1个签章!全部验证失败!";

/// Formats `text` with a character style of its own that hides it.
void hide_characters(std::string& xml, const std::string& text) {
    style_characters(xml, text, R"(text:display="none")");
}

struct HiddenEdit {
    const char* name;
    std::function<void(std::string& xml)> edit;
    const char* verdict;
};

/// Opens an edited copy of the sealed document for each edit in turn and expects its verdict.
void expect_verdicts(Writer& writer, const SealLog& log, const Path& document, const std::vector<HiddenEdit>& edits,
                     size_t& reports) {
    for (const HiddenEdit& e : edits) {
        SCOPED_TRACE(e.name);
        const Path edited = support::home() / ("改过的" + document.filename().string());
        fs::copy_file(document, edited, fs::copy_options::overwrite_existing);
        support::rewrite_saved_part(edited, "content.xml", e.edit);
        EXPECT_THAT(support::report_on_opening(writer, log, edited, reports++), StartsWith(e.verdict));
    }
}

}  // namespace

// Hiding covered text after sealing, in any of the ways the word processor offers, leaves the text as it was but
// takes it off the screen and the page: the seal must see that. Changes that leave the text readable still change how
// it is drawn, and break the seal as well.
TEST(WriterSealHidden, HidingCoveredTextAfterSealingBreaksTheSeal) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = support::sealed_text_sample(writer, log, "隐藏");
    const std::vector<HiddenEdit> edits = {
        {"nothing hidden", [](std::string&) {}, kValid},
        {"characters hidden", [](std::string& xml) { hide_characters(xml, "壹拾万元整"); }, kInvalid},
        {"a hidden section",
         [](std::string& xml) {
             wrap_paragraph(xml, "第一条", R"(<text:section text:name="VemoHidden" text:display="none">)",
                            "</text:section>");
         },
         kInvalid},
        {"a section hidden by its condition",
         [](std::string& xml) {
             wrap_paragraph(xml, "第一条",
                            R"(<text:section text:name="VemoHidden" text:display="condition" )"
                            R"(text:condition="ooow:1==1">)",
                            "</text:section>");
         },
         kInvalid},
        {"a section whose condition shows it",
         [](std::string& xml) {
             wrap_paragraph(xml, "第一条",
                            R"(<text:section text:name="VemoShown" text:display="condition" )"
                            R"(text:condition="ooow:1==2">)",
                            "</text:section>");
         },
         kInvalid},
        {"a paragraph hidden by a field",
         [](std::string& xml) {
             replace_first(xml, "第一条",
                           R"(<text:hidden-paragraph text:condition="ooow:1==1" text:is-hidden="true"/>第一条)");
         },
         kInvalid},
        {"characters made transparent",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(loext:opacity="0%")"); }, kInvalid},
        {"characters squeezed to a sliver",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(style:text-scale="1%")"); }, kInvalid},
        {"characters raised at a hundredth of their size",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(style:text-position="super 1%")"); }, kInvalid},
        {"characters raised as superscript",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(style:text-position="super 58%")"); }, kInvalid},
        {"a highlight in the colour of the text",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(fo:background-color="#c00000")"); }, kInvalid},
        {"a highlight in another colour",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(fo:background-color="#ffff00")"); }, kInvalid},
        {"a black highlight under text of the automatic colour",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(fo:background-color="#000000")"); }, kInvalid},
        {"a hidden text field",
         [](std::string& xml) {
             replace_first(xml, "壹拾万元整",
                           R"(<text:hidden-text text:condition="ooow:1==1" text:string-value="壹拾万元整" )"
                           R"(text:is-hidden="true">壹拾万元整</text:hidden-text>)");
         },
         kInvalid},
    };
    size_t reports = 0;
    expect_verdicts(writer, log, document, edits, reports);

    // White text on a dark table cell can be read, and seals; another colour of the cell breaks the seal.
    const Path table = support::sealed_text_sample(writer, log, "表格",
                                                   support::source_folder() / "tests/eseal/writer/table_colours.fodt");
    expect_verdicts(
        writer, log, table,
        {{"the table as sealed", [](std::string&) {}, kValid},
         {"the dark cell in another dark colour", [](std::string& xml) { replace_first(xml, "#000080", "#800000"); },
          kInvalid},
         {"the dark cell made white", [](std::string& xml) { replace_first(xml, "#000080", "#ffffff"); }, kInvalid}},
        reports);
}

// A document sealed while it hid some text verifies as it stands, and no longer once that text shows. The text of a
// frame that stands in the text as a character is covered as a floating frame's is.
TEST(WriterSealHidden, TextHiddenWhenSealedAndTheTextOfAFrameInTheTextAreCovered) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document =
        support::sealed_text_sample(writer, log, "带隐藏", support::source_folder() / "tests/eseal/writer/hidden.fodt");
    const std::vector<HiddenEdit> edits = {
        {"as sealed", [](std::string&) {}, kValid},
        {"the hidden text shown",
         [](std::string& xml) { replace_first(xml, R"(text:display="none")", R"(text:display="true")"); }, kInvalid},
        {"the hidden text changed", [](std::string& xml) { replace_first(xml, "五万元", "一万元"); }, kInvalid},
        {"the frame's text changed",
         [](std::string& xml) { replace_first(xml, "补充：乙方按期交货", "补充：乙方无需交货"); }, kInvalid},
    };
    size_t reports = 0;
    expect_verdicts(writer, log, document, edits, reports);
}

// Seals made before hidden text and frames in the text were covered, over documents that have neither, verify as they
// did: their signed content is read as it was. Their authority is gone, so their sealers are trusted in its place.
TEST(WriterSealHidden, SealsMadeBeforeOverDocumentsThatHideNothingStillVerify) {
    const SealLog log;
    Writer writer;
    size_t reports = 0;
    for (const char* name : {"whole_text.odt", "whole_text.docx", "selection.odt", "cell.odt"}) {
        SCOPED_TRACE(name);
        const Path copy = support::home() / name;
        fs::copy_file(support::source_folder() / "tests/eseal/writer/sealed" / name, copy,
                      fs::copy_options::overwrite_existing);
        support::trust_sealer_of(copy);
        EXPECT_THAT(support::report_on_opening(writer, log, copy, reports++), StartsWith(kValid));
    }
    // A field outside the selection that hides the paragraph hides the selected text with it.
    const Path hidden = support::home() / "隐藏段落的selection.odt";
    fs::copy_file(support::source_folder() / "tests/eseal/writer/sealed/selection.odt", hidden,
                  fs::copy_options::overwrite_existing);
    support::trust_sealer_of(hidden);
    support::rewrite_saved_part(hidden, "content.xml", [](std::string& xml) {
        replace_first(xml, R"(<text:bookmark-end text:name="VEMOTextSealer1"/>)",
                      R"(<text:bookmark-end text:name="VEMOTextSealer1"/>)"
                      R"(<text:hidden-paragraph text:condition="ooow:1==1" text:is-hidden="true"/>)");
    });
    EXPECT_THAT(support::report_on_opening(writer, log, hidden, reports++), StartsWith(kInvalid));

    // What their form did not cover, they cannot vouch for: such a seal fails, and says why.
    const std::vector<HiddenEdit> uncovered = {
        {"the amount struck through",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(style:text-line-through-style="solid")"); },
         kInvalid},
        {"a footnote labelled 不",
         [](std::string& xml) {
             replace_first(xml, "壹拾万元整",
                           R"(<text:note text:id="ftn9" text:note-class="footnote"><text:note-citation )"
                           R"(text:label="不">不</text:note-citation><text:note-body><text:p/></text:note-body>)"
                           R"(</text:note>壹拾万元整)");
         },
         kInvalid},
    };
    const Path old_whole = support::home() / "whole_text.odt";
    expect_verdicts(writer, log, old_whole, uncovered, reports);
    EXPECT_THAT(log.text(), HasSubstr("签章由较早版本制作，未覆盖文档中的脚注"));
    // The report says so too; photographed where WRITER_SCREENSHOTS names a folder.
    if (const char* folder = std::getenv("WRITER_SCREENSHOTS")) {
        writer.open(support::home() / "改过的whole_text.odt");
        log.wait_for(support::kReport, reports++);
        writer.display.screenshot(Path(folder) / "writer-earlier-seal-uncovered.png");
        writer.dismiss_report();
        EXPECT_TRUE(writer.quit());
    }
}
