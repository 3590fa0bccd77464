// What a person sees of sealed cells changes in any way the spreadsheet can draw them otherwise: their layout, the
// colour a number format gives them, lines across them, the name of their sheet. Each breaks the seal; honest work
// around it does not.

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

#include "calc_windows.h"
#include "platform/key_tree.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"
#include "support/writer.h"
#include "workbook_edits.h"

namespace {

namespace fs = std::filesystem;
using platform::Path;
using support::kReport;
using support::SealLog;
using testing::HasSubstr;
using testing::StartsWith;
using namespace calc_edits;

constexpr char kGridSealer[] = "vemo.seal.GridSealer";
// The start of a report, compared with StartsWith, so whatever follows these words in the report
// is not checked. Both verdicts speak of 1 seal, which is why the last test, with two seals,
// spells out a text of its own.
constexpr char kValid[] = "文档中共有1个签章!全部验证成功!";
constexpr char kInvalid[] = "文档中共有1个签章!全部验证失败!";

Path amounts() {
    return support::source_folder() / "tests/eseal/calc/amounts.fods";
}

/// A copy of `source` named `name`, its first sheet sealed, saved and closed.
Path sealed_copy(support::Writer& calc, const SealLog& log, const std::string& name, const Path& source) {
    // Works on the copy that sample() returns, so the source workbook is not the one sealed and
    // saved.
    Path workbook = calc.sample(name, "ods", source);
    calc.open(workbook);
    calc.call("AddESeal");
    // The 0 counts the sealings this log has already seen. The last test passes 1 when it seals
    // the same workbook a second time.
    support::seal_with_pin(calc, log, 0);
    calc.save(workbook);
    // A workbook that may still be open must not be handed on, since callers copy the file or open
    // it again straight away.
    if (!calc.quit())
        throw std::runtime_error("the spreadsheet did not close");
    return workbook;
}

/// Replaces the first `from` in `xml`, which must hold it.
void replace_once(std::string& xml, const std::string& from, const std::string& to) {
    // A missing `from` throws instead of leaving the text as it was. Otherwise an edit that no
    // longer matches the markup would test an unchanged workbook.
    const size_t at = xml.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("no " + from);
    xml.replace(at, from.size(), to);
}

/// Gives the cell that shows `text` a style of its own made of these properties, and adds `data_styles`, of which
/// one named VemoData becomes the cell's number format.
void restyle_cell(std::string& xml, const std::string& text, const std::string& properties,
                  const std::string& data_styles = {}) {
    // The style name is fixed, so call this once per text: a second call would define VemoCell
    // twice. With `data_styles` empty the attribute naming VemoData is left out too, so the cell
    // style does not point at a number format that is not there.
    add_styles(xml, std::string("<style:style style:name=\"VemoCell\" style:family=\"table-cell\"") +
                        (data_styles.empty() ? "" : " style:data-style-name=\"VemoData\"") + ">" + properties +
                        "</style:style>" + data_styles);
    // The cell is looked up after the styles have been added, because adding them can move
    // everything that follows. A position found earlier could point into other markup.
    restyle(xml, element_before(xml, text, "<table:table-cell"), "VemoCell");
}

/// An edit of a saved part, content.xml unless named, named for the report.
struct Edit {
    const char* name;
    std::function<void(std::string& xml)> edit;
    // Entries that leave this out edit the cells and their styles. Those that change the page
    // layout or the printed header name styles.xml instead.
    const char* part = "content.xml";
};

/// Each edit applied to a fresh copy of `workbook`, and the report on opening that copy.
void expect_reports(support::Writer& calc, const SealLog& log, const Path& workbook, const std::vector<Edit>& edits,
                    const std::string& verdict, size_t& reports) {
    // `reports` is the zero-based number of the next report in the log. It is taken by reference
    // so that several calls in one test carry on the same count: after 21 edits the next call
    // starts at 21. A failed expectation does not stop the loop, and the trace names the edit it
    // belongs to.
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const Path edited = support::home() / ("改过的" + workbook.filename().string());
        // The copies of one workbook share a single name, so each edit has to overwrite the copy
        // before it. Starting again from `workbook` also keeps the edits from adding up.
        fs::copy_file(workbook, edited, fs::copy_options::overwrite_existing);
        support::rewrite_saved_part(edited, e.part, e.edit);
        EXPECT_THAT(support::report_on_opening(calc, log, edited, reports++), StartsWith(verdict));
    }
}

/// Lays a form control, a label that shows another amount, over the first cells of the first sheet.
void lay_label_over(std::string& xml) {
    // The control is drawn among the sheet's shapes but defined in a form that goes before them,
    // and the id control1 ties the two together. The label reads 190,000 in words where the amount
    // in the other edits is 100,000.
    const size_t shapes = xml.find("<table:shapes>");
    if (shapes == std::string::npos)
        throw std::runtime_error("no shapes");
    // This insertion lies beyond `shapes`, so that position still holds for the insertion below.
    // In the opposite order the forms would push the shapes along, and a position found before
    // would be stale.
    xml.insert(xml.find("</table:shapes>", shapes),
               "<draw:control draw:z-index=\"2\" draw:control=\"control1\" svg:width=\"1in\" "
               "svg:height=\"0.2in\" svg:x=\"0.9in\" svg:y=\"0in\"/>");
    xml.insert(shapes,
               "<office:forms form:automatic-focus=\"false\" form:apply-design-mode=\"false\">"
               "<form:form form:name=\"Form\"><form:fixed-text form:name=\"Label\" "
               "form:control-implementation=\"ooo:com.sun.star.form.component.FixedText\" "
               "xml:id=\"control1\" form:id=\"control1\" form:label=\"壹拾玖万元整\"/></form:form>"
               "</office:forms>");
}

// Built on the first call and kept for the rest of the run. Each entry has to work alone on a
// freshly sealed copy, as none sees the effect of another.
const std::vector<Edit>& changes_of_what_is_drawn() {
    static const std::vector<Edit> edits = {
        {"an indent that pushes the amount out of its cell",
         [](std::string& xml) {
             // The alignment is fixed to the start along with the margin, so the 3 inches push the
             // text away from the left edge of its cell.
             restyle_cell(xml, "壹拾万元整",
                          "<style:table-cell-properties style:text-align-source=\"fix\"/>"
                          "<style:paragraph-properties fo:text-align=\"start\" fo:margin-left=\"3in\"/>");
         }},
        {"shrunk to fit its cell",
         [](std::string& xml) {
             restyle_cell(xml, "壹拾万元整", "<style:table-cell-properties style:shrink-to-fit=\"true\"/>");
         }},
        {"wrapped in its cell",
         [](std::string& xml) {
             restyle_cell(xml, "壹拾万元整", "<style:table-cell-properties fo:wrap-option=\"wrap\"/>");
         }},
        {"turned on its side",
         [](std::string& xml) {
             restyle_cell(xml, "壹拾万元整", "<style:table-cell-properties style:rotation-angle=\"90\"/>");
         }},
        {"repeated to fill its cell",
         [](std::string& xml) {
             restyle_cell(xml, "100000", "<style:table-cell-properties style:repeat-content=\"true\"/>");
         }},
        {"a number format in white",
         [](std::string& xml) {
             // The cell properties are empty on purpose: the white comes from the number format
             // alone, so the cell's own style gives no sign of it.
             restyle_cell(xml, "100000", "",
                          "<number:number-style style:name=\"VemoData\"><style:text-properties fo:color=\"#FFFFFF\"/>"
                          "<number:number/></number:number-style>");
         }},
        {"a number format in red below zero",
         [](std::string& xml) {
             // VemoData passes values of zero and above on to VemoDataP0. The value -5 fails that
             // condition and stays with VemoData, so it is drawn in red with the minus supplied as
             // literal text. The condition is written with &gt; because this text goes straight
             // into XML.
             restyle_cell(xml, "-5", "",
                          "<number:number-style style:name=\"VemoDataP0\"><number:number/></number:number-style>"
                          "<number:number-style style:name=\"VemoData\"><style:text-properties fo:color=\"#FF0000\"/>"
                          "<number:text>-</number:text><number:number/>"
                          "<style:map style:condition=\"value()&gt;=0\" style:apply-style-name=\"VemoDataP0\"/>"
                          "</number:number-style>");
         }},
        {"struck through",
         [](std::string& xml) {
             restyle_cell(xml, "100000",
                          "<style:text-properties style:text-line-through-style=\"solid\" "
                          "style:text-line-through-type=\"single\"/>");
         }},
        {"struck through in the text itself",
         [](std::string& xml) {
             // Unlike the entry above, this does not go through a cell style: the attributes are
             // given to the text inside the cell.
             style_text_of_cell(xml, "壹拾万元整",
                                "style:text-line-through-style=\"solid\" style:text-line-through-type=\"single\"");
         }},
        {"crossed by a diagonal line",
         [](std::string& xml) {
             restyle_cell(xml, "100000",
                          "<style:table-cell-properties style:diagonal-bl-tr=\"0.74pt solid #000000\"/>");
         }},
        {"hidden whenever the sheet is protected",
         [](std::string& xml) {
             restyle_cell(xml, "100000", "<style:table-cell-properties style:cell-protect=\"hidden-and-protected\"/>");
         }},
        {"a comment shown over the amount",
         [](std::string& xml) {
             const std::string shown = "<text:p>壹拾万元整</text:p>";
             const size_t at = xml.find(shown);
             if (at == std::string::npos)
                 throw std::runtime_error("no amount");
             // Inserted just before the paragraph, the comment becomes part of the cell that holds
             // the amount. The display attribute keeps it open on the sheet; the next entry leaves
             // it out.
             xml.insert(at,
                        "<office:annotation office:display=\"true\" svg:x=\"0.9in\" svg:y=\"0in\" "
                        "svg:width=\"1.2in\" svg:height=\"0.5in\"><text:p>作废</text:p></office:annotation>");
         }},
        {"a note that is not shown on the amount, read where the pointer rests",
         [](std::string& xml) {
             replace_once(
                 xml, "<text:p>壹拾万元整</text:p>",
                 "<office:annotation><text:p>本合同作废</text:p></office:annotation><text:p>壹拾万元整</text:p>");
         }},
        {"a help that pops up over the amount when it is chosen",
         [](std::string& xml) {
             // The validations are put ahead of the table. The rule has no effect until the cell
             // names it, which the insertion below does through val1.
             replace_once(xml, "<table:table table:name=\"合同\"",
                          "<table:content-validations><table:content-validation table:name=\"val1\" "
                          "table:allow-empty-cell=\"true\"><table:help-message table:title=\"注意\" "
                          "table:display=\"true\"><text:p>本合同作废</text:p></table:help-message>"
                          "</table:content-validation></table:content-validations><table:table table:name=\"合同\"");
             // element_before gives the start of the tag, so the length of the tag's name is added
             // to land right after it. The new attribute begins with a space to stand apart from
             // that name.
             xml.insert(element_before(xml, "100000", "<table:table-cell") + std::string("<table:table-cell").size(),
                        " table:content-validation-name=\"val1\"");
         }},
        {"a label laid over the amount", lay_label_over},
        {"the clear frame over the amount filled in white",
         [](std::string& xml) {
             const size_t frame = xml.find("<draw:rect");
             // If no rectangle is found, this search starts at npos and finds nothing either, so
             // one check afterwards covers both.
             const size_t named = xml.find("draw:style-name=\"", frame);
             if (frame == std::string::npos || named == std::string::npos)
                 throw std::runtime_error("no frame");
             const size_t from = named + std::string("draw:style-name=\"").size();
             // The fill belongs to the style, not to the rectangle, so the name is read from the
             // rectangle and its definition looked up. A rectangle styled gr1, say, leads to
             // style:name="gr1", and the first draw:fill="none" after that is changed. This relies
             // on that style itself having no fill.
             const std::string style = "style:name=\"" + xml.substr(from, xml.find('"', from) - from) + "\"";
             const size_t fill = xml.find("draw:fill=\"none\"", xml.find(style));
             xml.replace(fill, std::string("draw:fill=\"none\"").size(),
                         "draw:fill=\"solid\" draw:fill-color=\"#ffffff\"");
         }},
        {"printed without the amount: a print range elsewhere",
         [](std::string& xml) {
             // The range is the single cell D9, which leaves the amount off the printed page while
             // the sheet on the screen stays the same.
             replace_once(xml, "table:name=\"合同\"", "table:name=\"合同\" table:print-ranges=\"合同.D9\"");
         }},
        {"a header printed over the sheet that says it is void",
         [](std::string& xml) {
             replace_once(xml, "<style:header><text:p><text:sheet-name>",
                          "<style:header><text:p>本合同作废<text:sheet-name>");
         },
         "styles.xml"},
        {"printed as formulas, without the seal",
         [](std::string& xml) {
             // The attribute is added to the first page layout in the part. That element must not
             // have style:print already, as XML does not allow an attribute twice.
             replace_once(xml, "<style:page-layout-properties ",
                          "<style:page-layout-properties style:print=\"formulas\" ");
         },
         "styles.xml"},
        {"printed at a tenth of its size",
         [](std::string& xml) {
             replace_once(xml, "<style:page-layout-properties ",
                          "<style:page-layout-properties style:scale-to=\"10%\" ");
         },
         "styles.xml"},
        {"the sheet renamed",
         [](std::string& xml) {
             // Only the first match is renamed, which is the table's own name attribute; the cells
             // are left alone.
             const std::string from = "table:name=\"合同\"";
             const size_t at = xml.find(from);
             if (at == std::string::npos)
                 throw std::runtime_error("no sheet 合同");
             xml.replace(at, from.size(), "table:name=\"作废\"");
         }},
    };
    return edits;
}

}  // namespace

TEST(CalcSealDrawn, EachChangeOfHowTheSealedCellsAreDrawnBreaksTheSealAndHonestWorkKeepsIt) {
    // Held in a variable so that it lasts until the test ends, as the sealing below needs it.
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    // Sealed once; the edits below are made to copies of this file.
    const Path workbook = sealed_copy(calc, log, "金额", amounts());
    // One count for the whole test: the 21 breaking edits take reports 0 to 20, the three harmless
    // ones 21 to 23, and the workbook with blank zeros 24.
    size_t reports = 0;
    expect_reports(calc, log, workbook, changes_of_what_is_drawn(), kInvalid, reports);
    expect_reports(calc, log, workbook,
                   {{"as sealed", [](std::string&) {}},
                    {"another sheet edited",
                     [](std::string& xml) {
                         // Should the text be missing, find returns npos and replace throws
                         // std::out_of_range, so this edit cannot pass by changing nothing.
                         const std::string from = "<text:p>附注</text:p>";
                         xml.replace(xml.find(from), from.size(), "<text:p>附注：另见合同</text:p>");
                     }},
                    {"another sheet struck through",
                     [](std::string& xml) {
                         // The same strike-through that breaks the seal on the amount, here on a
                         // cell of the other sheet, shows that it matters where a change is made.
                         restyle_cell(xml, "附注",
                                      "<style:text-properties style:text-line-through-style=\"solid\" "
                                      "style:text-line-through-type=\"single\"/>");
                     }}},
                   kValid, reports);

    // The workbook set to leave zeros blank: the freight of 0 no longer shows.
    const Path blank_zeros = support::home() / "零不显示.ods";
    fs::copy_file(workbook, blank_zeros, fs::copy_options::overwrite_existing);
    // The change is in the workbook's settings and leaves content.xml as it was, so the seal has
    // to answer for more than the cells and their styles.
    support::edit_saved(blank_zeros, "settings.xml", ">true<", ">false<", "config:name=\"ShowZeroValues\"");
    EXPECT_THAT(support::report_on_opening(calc, log, blank_zeros, reports++), StartsWith(kInvalid));
}

// A seal made before the spreadsheet's drawing of the cells was signed cannot tell how they were drawn: it holds only
// over cells that hold nothing it left uncovered, and otherwise says why it fails.
TEST(CalcSealDrawn, ASealMadeBeforeHoldsOnlyWhereTheCellsHoldNothingItLeftUncovered) {
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path earlier = support::home() / "早先.ods";
    // Copied into the test's home so that the stored workbook stays untouched. Without an
    // overwrite option, copy_file throws if the target already exists.
    fs::copy_file(support::source_folder() / "tests/eseal/calc/sealed/workbook.ods", earlier);
    support::trust_sealer_of(earlier);
    size_t reports = 0;
    // These two take reports 0 and 1. They show that the older seal is not refused outright, so
    // the failures below come from the edits.
    expect_reports(calc, log, earlier,
                   {{"as sealed", [](std::string&) {}},
                    {"in bold on a yellow background, which cannot hide it",
                     [](std::string& xml) {
                         restyle_cell(xml, "Name",
                                      "<style:table-cell-properties fo:background-color=\"#ffff00\"/>"
                                      "<style:text-properties fo:font-weight=\"bold\"/>");
                     }}},
                   kValid, reports);
    expect_reports(calc, log, earlier,
                   {{"struck through",
                     [](std::string& xml) {
                         restyle_cell(xml, "Name",
                                      "<style:text-properties style:text-line-through-style=\"solid\" "
                                      "style:text-line-through-type=\"single\"/>");
                     }},
                    {"an indent",
                     [](std::string& xml) {
                         restyle_cell(xml, "Name",
                                      "<style:table-cell-properties style:text-align-source=\"fix\"/>"
                                      "<style:paragraph-properties fo:text-align=\"start\" fo:margin-left=\"3in\"/>");
                     }},
                    {"a number format in white",
                     [](std::string& xml) {
                         // The cell's own colour is red and the number format's is white. The
                         // reason expected below is the number format.
                         restyle_cell(xml, "100", "<style:text-properties fo:color=\"#ff0000\"/>",
                                      "<number:number-style style:name=\"VemoData\"><style:text-properties "
                                      "fo:color=\"#FFFFFF\"/><number:number/></number:number-style>");
                     }},
                    {"a label laid over it", lay_label_over},
                    {"a note on it",
                     [](std::string& xml) {
                         replace_once(
                             xml, "<text:p>Name</text:p>",
                             "<office:annotation><text:p>作废</text:p></office:annotation><text:p>Name</text:p>");
                     }}},
                   kInvalid, reports);
    // Each of them says why.
    const std::string text = log.text();
    // The reasons stand in the order of the five edits above. They are looked for in the whole log
    // after all the openings, so this shows that each reason was given, not which edit gave it.
    for (const char* why : {"CharCrossedOut,CharStrikeout", "ParaIndent", "NumberFormat", "FormControl", "Note"})
        EXPECT_THAT(text, HasSubstr(std::string("此签章由早期版本制作，未涵盖所签单元格现有的格式：") + why));
}

// Honest work over a sealed workbook changes nothing the seal covers: reopening it in a window of another size, an
// edit of another sheet saved, a second seal, and that seal sealed again.
TEST(CalcSealDrawn, ReopeningSavingAgainASecondSealAndResealingKeepTheSealsValid) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_copy(calc, log, "再存", amounts());

    const std::string window = calc.open_window(workbook);
    // Reports are counted from 0 in this log: this opening is 0, and the later ones pass 1, 2 and
    // 3. An extra opening in between would shift the numbers after it.
    EXPECT_THAT(log.wait_for(kReport), StartsWith(kValid));
    // The report is dismissed before any keys are sent, so that they go to the sheet.
    calc.dismiss_report();
    support::run({"xdotool", "windowsize", window, "700", "460"});
    // Ctrl+Page Down moves to the next sheet, so the typing below stays off the sealed one.
    calc.press_and_settle({"ctrl+Next"});
    calc.display.type(window, "see the contract");
    // Return commits the cell before the move back; text still being typed would not yet be part
    // of the sheet. Ctrl+Page Up then returns to the sealed sheet, which is in view when the
    // workbook is saved.
    calc.press_and_settle({"Return", "ctrl+Prior"});
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());
    // Proves that the typing reached the file. Without this, a valid seal on the next line could
    // just mean that nothing had been edited.
    EXPECT_THAT(support::saved_part(workbook, "content.xml"), HasSubstr("see the contract"));
    EXPECT_THAT(support::report_on_opening(calc, log, workbook, 1), StartsWith(kValid));

    calc.open(workbook);
    log.wait_for(kReport, 2);
    calc.dismiss_report();
    // Goes to the end of the used cells, so that the second seal is not added from the top of the
    // sheet.
    calc.press_and_settle({"ctrl+End"});
    calc.call("AddESeal");
    support::seal_with_pin(calc, log, 1);
    // Sealed again by its owner, who has given the key's PIN once already.
    calc.call("SignESeal");
    // The third sealing in this log, counted from 0: the first was in sealed_copy, the second just
    // above. Waiting for it keeps the picture and the save from coming too early.
    log.wait_for(support::kSealed, 2);
    calc.display.screenshot(calc_windows::shot("second-seal"));
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());
    // Still two seals after three sealings, since sealing one again adds no new seal.
    EXPECT_THAT(support::report_on_opening(calc, log, workbook, 3), StartsWith("文档中共有2个签章!全部验证成功!"));
}
