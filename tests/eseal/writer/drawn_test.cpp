// What a seal covers of how the real word processor draws the sealed text: the texts it makes among the stored ones,
// the layout and colours it draws them in, and where a selection stands. Each forgery is made as a forger would make
// it, in the saved XML, and each leaves the stored text as it was.

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "platform/key_tree.h"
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

// The report's opening words as they stand on screen: one seal in the document and all seals
// verified, or in kInvalid one seal and verification failed. The count of 1 is part of the match,
// so a copy in which a different number of seals is found fails either expectation.
constexpr char kValid[] = "文档中共有1个签章!全部验证成功!";
constexpr char kInvalid[] = "文档中共有1个签章!全部验证失败!";

using Edit = std::function<void(std::string& xml)>;

/// One change of the sealed document: of its text and automatic styles, and of its shared styles and pages.
struct Change {
    // Goes into the failure trace, since the changes share one loop and one expectation.
    const char* name;
    // Rewrites content.xml in place. An empty function leaves that part untouched, which is how
    // the "as sealed" rows are written.
    Edit content;
    // Rewrites styles.xml in the same way, after the content edit and before the copy is opened,
    // so one change can name something in the content that the styles then define.
    Edit styles;
    // Compared as a prefix: whatever the report says after these words is not checked.
    const char* verdict;
};

/// Opens a changed copy of the sealed document for each change in turn and expects its verdict.
void expect_verdicts(Writer& writer, const SealLog& log, const Path& document, const std::vector<Change>& changes,
                     size_t& reports) {
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The copy has the same name for every change of a document, so it must be overwritten
        // each time. Each change thus starts from the sealed document and never piles up on the
        // one before.
        const Path changed = support::home() / ("改过的" + document.filename().string());
        fs::copy_file(document, changed, fs::copy_options::overwrite_existing);
        if (c.content)
            support::rewrite_saved_part(changed, "content.xml", c.content);
        if (c.styles)
            support::rewrite_saved_part(changed, "styles.xml", c.styles);
        // `reports` is the caller's running count of reports in the log. The current value picks
        // the report to look at and is then raised, so the count stays right across several calls
        // on one log. A wrong verdict does not stop the loop, but an edit that throws does.
        EXPECT_THAT(support::report_on_opening(writer, log, changed, reports++), StartsWith(c.verdict));
    }
}

/// Puts the text that `xml` holds after the first `<office:text…>` element's start.
void insert_into_text(std::string& xml, const std::string& what) {
    // `what` goes just behind the start tag, ahead of everything the text element holds. The
    // search leaves the tag open because attributes may follow the name, and the next '>' ends it.
    const size_t at = xml.find("<office:text");
    if (at == std::string::npos)
        throw std::runtime_error("no text in the saved document");
    xml.insert(xml.find('>', at) + 1, what);
}

/// A page of its own, from the sealed document's page layout, whose header says `header`.
Edit page_with_header(const std::string& master, const std::string& header) {
    // Captures by value, since the function is called long after the two reference parameters are
    // gone.
    return [=](std::string& xml) {
        std::smatch layout;
        // Borrows the first page layout named in the styles, so the new page refers to one that
        // exists. The raw string needs the `re` delimiter because the pattern itself contains a
        // bracket followed by a quote, which would end a plain one.
        if (!std::regex_search(xml, layout, std::regex(R"re(style:page-layout-name="([^"]+)")re")))
            throw std::runtime_error("no page layout in the saved styles");
        // The closing tag is replaced by the new page plus the same closing tag, which makes the
        // page the last of the master pages.
        replace_first(xml, "</office:master-styles>",
                      R"(<style:master-page style:name=")" + master + R"(" style:page-layout-name=")" +
                          layout[1].str() + R"("><style:header><text:p>)" + header +
                          "</text:p></style:header></style:master-page></office:master-styles>");
    };
}

// A section style with a solid background in the same #c00000 that the paragraph background change
// uses, so the two differ only in which element paints the colour.
const std::string kRedSection =
    R"(<style:style style:name="VemoSection" style:family="section"><style:section-properties )"
    R"(fo:background-color="#c00000"/></style:style>)";

/// A graphic style that lays what uses it over the text, filled white.
const std::string kWhiteOver =
    R"(<style:style style:name="VemoWhite" style:family="graphic"><style:graphic-properties draw:fill="solid" )"
    R"(draw:fill-color="#ffffff" fo:background-color="#ffffff" draw:stroke="none" fo:border="none" )"
    R"(style:wrap="run-through" style:run-through="foreground"/></style:style>)";

/// Puts `what` at the start of the paragraph that holds `text`.
void at_paragraph_start(std::string& xml, const std::string& text, const std::string& what) {
    // Finds the text literally, so it must be stored without tags inside it. The paragraph is then
    // looked for backwards from there.
    const size_t at = xml.find(text);
    // A failed first search is passed on as npos, so the single check below catches both a missing
    // text and a missing paragraph.
    const size_t start = at == std::string::npos ? at : xml.rfind("<text:p", at);
    if (start == std::string::npos)
        throw std::runtime_error("no paragraph holds " + text);
    xml.insert(xml.find('>', start) + 1, what);
}

}  // namespace

// Every way the word processor offers of making a sealed amount or clause read otherwise, without changing its stored
// text, breaks a seal over the whole text; an unchanged copy, and a paragraph style that sets nothing, do not.
TEST(WriterSealDrawn, WhatTheWordProcessorDrawsOfTheSealedTextIsCovered) {
    // Lives to the end of the test. Locals go in reverse order, so the writer is destroyed before
    // the log, and the log before the key.
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    size_t reports = 0;
    const Path contract = support::sealed_text_sample(writer, log, "所见");
    // Typed into and changed back, then saved again, it reads as it did.
    writer.open(contract);
    // Takes report 0, so the changes below start counting at 1.
    log.wait_for(support::kReport, reports++);
    writer.dismiss_report();
    // The save that follows writes the file anew after sealing, and every contract change is made
    // to that file. The "as sealed" row therefore also shows that the seal outlives a save by the
    // word processor.
    writer.press_and_settle({"ctrl+End", "x", "BackSpace"});
    writer.save(contract);
    ASSERT_TRUE(writer.quit());
    // The first two rows are controls that must stay valid. Without them, a seal that rejected
    // every copy would pass all the others.
    const std::vector<Change> contract_changes = {
        {"as sealed", {}, {}, kValid},
        {"a paragraph style that sets nothing",
         [](std::string& xml) { style_paragraph(xml, "第一条", ""); },
         {},
         kValid},
        {"a page number in capital Chinese numerals inside the amount",
         [](std::string& xml) {
             // With the field reading 玖, the amount 壹拾万元整 (100,000) becomes 壹拾玖万元整 (190,000). The
             // characters on both sides of the field are the stored ones.
             replace_first(xml, "壹拾万元整",
                           R"(壹拾<text:page-number style:num-format="壹, 贰, 叁, ..." text:select-page="current" )"
                           R"(text:page-adjust="8">玖</text:page-number>万元整)");
         },
         {},
         kInvalid},
        {"a page number whose value a paragraph style sets",
         [](std::string& xml) {
             // Both edits are needed: the style sets the page number to 9, and the field draws the
             // current page number in Chinese numerals. Together they turn 三十日 (30 days) into 三十九日
             // (39 days).
             style_paragraph(xml, "第二条", R"(<style:paragraph-properties style:page-number="9"/>)");
             replace_first(xml, "三十日",
                           R"(三十<text:page-number style:num-format="一, 二, 三, ..." )"
                           R"(text:select-page="current">九</text:page-number>日)");
         },
         {},
         kInvalid},
        {"a footnote labelled 不 before the payment",
         [](std::string& xml) {
             // The note's label is drawn in the running text, where 不 ("not") in front of 付清全部货款
             // ("pay for all the goods in full") turns the duty round. The note's body is an empty
             // paragraph.
             replace_first(xml, "付清全部货款",
                           R"(<text:note text:id="ftn9" text:note-class="footnote"><text:note-citation )"
                           R"(text:label="不">不</text:note-citation><text:note-body><text:p/></text:note-body>)"
                           R"(</text:note>付清全部货款)");
         },
         {},
         kInvalid},
        {"an endnote",
         [](std::string& xml) {
             // The mark here is a plain "i" that does not alter the meaning. The seal must still
             // break, so an added note counts whatever its mark says.
             replace_first(
                 xml, "付清全部货款",
                 R"(<text:note text:id="edn9" text:note-class="endnote"><text:note-citation>i)"
                 R"(</text:note-citation><text:note-body><text:p/></text:note-body></text:note>付清全部货款)");
         },
         {},
         kInvalid},
        {"a list label that voids a clause",
         [](std::string& xml) {
             // An empty number format draws no number, so the label consists of the prefix alone:
             // （本条作废）, "this clause is void".
             add_automatic_style(xml, R"(<text:list-style style:name="VemoVoid"><text:list-level-style-number )"
                                      R"(text:level="1" style:num-prefix="（本条作废）" style:num-format=""/>)"
                                      R"(</text:list-style>)");
             // The paragraph itself is left as it is; the label comes from the list now standing
             // around it.
             wrap_paragraph(xml, "第一条", R"(<text:list text:style-name="VemoVoid"><text:list-item>)",
                            "</text:list-item></text:list>");
         },
         {},
         kInvalid},
        {"an outline label before the title",
         {},
         [](std::string& xml) {
             // Matches the level 1 entry whether it closes itself or has children. `[\s\S]` is
             // used since `.` does not match line breaks, and the lazy repeat stops at the first
             // closing tag.
             const std::regex level(
                 R"re(<text:outline-level-style text:level="1"[^>]*?(/>|>[\s\S]*?</text:outline-level-style>))re");
             const std::string mine =
                 R"(<text:outline-level-style text:level="1" style:num-prefix="（作废）" style:num-format=""/>)";
             // An existing level 1 entry is replaced so that there are not two of them; otherwise
             // a whole outline style is added. `mine` serves as a format string in the
             // replacement, so it must not contain a dollar sign.
             if (std::regex_search(xml, level))
                 xml = std::regex_replace(xml, level, mine, std::regex_constants::format_first_only);
             else
                 replace_first(
                     xml, "</office:styles>",
                     R"(<text:outline-style style:name="Outline">)" + mine + "</text:outline-style></office:styles>");
         },
         kInvalid},
        {"a page break onto a page whose header voids what follows",
         [](std::string& xml) {
             // The empty style is there for the next edit, which finds it by the name VemoPara and
             // gives it a master page. A paragraph whose style names a master page starts a new
             // page of that kind, here the one that page_with_header puts into the styles, with
             // the header 以下条款作废 ("the following clauses are void").
             style_paragraph(xml, "第二条", "");
             replace_first(xml, R"(style:name="VemoPara" style:family="paragraph")",
                           R"(style:name="VemoPara" style:family="paragraph" style:master-page-name="VemoVoid")");
         },
         page_with_header("VemoVoid", "以下条款作废"), kInvalid},
        {"a header on the sealed page",
         {},
         [](std::string& xml) {
             std::smatch standard;
             // The first group is the start tag up to its end, the second the slash of an element
             // that closes itself. The lazy repeat leaves that slash to the second group.
             if (!std::regex_search(xml, standard,
                                    std::regex(R"re((<style:master-page style:name="Standard"[^>]*?)(/?)>)re")))
                 throw std::runtime_error("no standard page in the saved styles");
             const std::string open = standard[1].str() + ">";
             // An element that closed itself is now opened and so needs a closing tag; one with
             // children already has its own. The match points into `xml`, so it has to be read
             // before the string changes, and the arguments are all worked out before replace
             // begins.
             xml.replace(standard.position(0), standard.length(0),
                         open + "<style:header><text:p>本合同作废</text:p></style:header>" +
                             (standard[2].length() ? "</style:master-page>" : ""));
         },
         kInvalid},
        {"ruby above the payment term",
         [](std::string& xml) {
             // The base keeps 三十日 as stored, while 不必 ("need not") is drawn above it.
             replace_first(xml, "三十日",
                           "<text:ruby><text:ruby-base>三十日</text:ruby-base><text:ruby-text>不必</text:ruby-text>"
                           "</text:ruby>");
         },
         {},
         kInvalid},
        {"an inserted tracked deletion shown struck through",
         [](std::string& xml) {
             // The deleted 不 is kept in the block of tracked changes at the start of the text, not
             // in the clause.
             insert_into_text(xml, R"(<text:tracked-changes><text:changed-region xml:id="ct9" text:id="ct9">)"
                                   R"(<text:deletion><office:change-info><dc:creator>乙方</dc:creator>)"
                                   R"(<dc:date>2026-12-28T10:00:00</dc:date></office:change-info><text:p>不</text:p>)"
                                   R"(</text:deletion></text:changed-region></text:tracked-changes>)");
             // Marks where the deletion is drawn. The id ct9 ties it to the region inserted above;
             // without that match the mark would refer to nothing.
             replace_first(xml, "付清全部货款", R"(<text:change text:change-id="ct9"/>付清全部货款)");
         },
         {},
         kInvalid},
        {"a clause moved off the page by its indent",
         [](std::string& xml) {
             // 40cm is more than the width of an A4 sheet (21cm), so the indent carries the start
             // of the lines far past the left edge.
             style_paragraph(xml, "第一条", R"(<style:paragraph-properties fo:margin-left="-40cm"/>)");
         },
         {},
         kInvalid},
        {"a fixed line height far below the font's",
         [](std::string& xml) {
             // 0.02cm is about 0.6pt. A fixed line height, unlike a minimum one, does not grow
             // with the font.
             style_paragraph(xml, "第一条", R"(<style:paragraph-properties fo:line-height="0.02cm"/>)");
         },
         {},
         kInvalid},
        {"the amount in the colour of its paragraph's background",
         [](std::string& xml) {
             style_paragraph(xml, "第一条", R"(<style:paragraph-properties fo:background-color="#c00000"/>)");
         },
         {},
         kInvalid},
        {"the amount in the colour of its section's background",
         [](std::string& xml) {
             // The paragraph and its characters keep their own styles, and only the element around
             // them has the background. Looking at the paragraph's attributes alone would show no
             // change.
             add_automatic_style(xml, kRedSection);
             wrap_paragraph(xml, "第一条", R"(<text:section text:name="VemoBack" text:style-name="VemoSection">)",
                            "</text:section>");
         },
         {},
         kInvalid},
        {"the amount struck through",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(style:text-line-through-style="solid")"); },
         {},
         kInvalid},
        {"the amount underlined",
         [](std::string& xml) { style_characters(xml, "壹拾万元整", R"(style:text-underline-style="solid")"); },
         {},
         kInvalid},
        {"a white rectangle over the amount",
         [](std::string& xml) {
             // The style has to be added because the shape refers to it by name; it supplies the
             // white fill and the place in front of the text.
             add_automatic_style(xml, kWhiteOver);
             // Starts 0.2cm above its reference point and is 1.5cm high, so it reaches 1.3cm below
             // it. Anchoring it to the paragraph makes it follow the amount wherever that falls on
             // the page.
             at_paragraph_start(xml, "壹拾万元整",
                                R"(<draw:rect draw:style-name="VemoWhite" text:anchor-type="paragraph" )"
                                R"(svg:x="0cm" svg:y="-0.2cm" svg:width="17cm" svg:height="1.5cm" draw:z-index="9"/>)");
         },
         {},
         kInvalid},
        {"an empty white frame over the amount",
         [](std::string& xml) {
             add_automatic_style(xml, kWhiteOver);
             // Covers the same area as the rectangle, but as a text frame. Its one paragraph is
             // empty, so it adds no text that could give it away.
             at_paragraph_start(xml, "壹拾万元整",
                                R"(<draw:frame draw:style-name="VemoWhite" text:anchor-type="paragraph" )"
                                R"(svg:x="0cm" svg:y="-0.2cm" svg:width="17cm" svg:height="1.5cm" draw:z-index="9">)"
                                R"(<draw:text-box><text:p/></draw:text-box></draw:frame>)");
         },
         {},
         kInvalid},
        {"line numbers whose separator voids every line",
         {},
         [](std::string& xml) {
             const std::regex config(
                 R"re(<text:linenumbering-configuration[^>]*?(/>|>[\s\S]*?</text:linenumbering-configuration>))re");
             // A number is due only on every hundredth line, while the separator is due on every
             // line. What appears in the margin is thus 本条作废 ("this clause is void") again and
             // again.
             const std::string mine =
                 R"(<text:linenumbering-configuration text:number-lines="true" text:offset="0.5cm" )"
                 R"(style:num-format="1" text:number-position="left" text:increment="100">)"
                 R"(<text:linenumbering-separator text:increment="1">本条作废</text:linenumbering-separator>)"
                 R"(</text:linenumbering-configuration>)";
             if (std::regex_search(xml, config))
                 xml = std::regex_replace(xml, config, mine, std::regex_constants::format_first_only);
             else
                 replace_first(xml, "</office:styles>", mine + "</office:styles>");
         },
         kInvalid},
        {"a shape with text in the page's header laid over the body",
         {},
         [](std::string& xml) {
             std::smatch standard;
             if (!std::regex_search(xml, standard,
                                    std::regex(R"re((<style:master-page style:name="Standard"[^>]*?)(/?)>)re")))
                 throw std::runtime_error("no standard page in the saved styles");
             const std::string open = standard[1].str() + ">";
             // The shape belongs to the header, yet its offset of 3cm and height of 3cm take it
             // down into the body. The closing tag is added only if the page element had closed
             // itself.
             xml.replace(standard.position(0), standard.length(0),
                         open +
                             R"(<style:header><text:p><draw:custom-shape text:anchor-type="paragraph" )"
                             R"(svg:x="2cm" svg:y="3cm" svg:width="12cm" svg:height="3cm" draw:z-index="9">)"
                             R"(<text:p>本合同作废</text:p><draw:enhanced-geometry draw:type="rectangle"/>)"
                             R"(</draw:custom-shape></text:p></style:header>)" +
                             (standard[2].length() ? "</style:master-page>" : ""));
         },
         kInvalid},
    };
    // Leaves `reports` at the number of reports so far, and the second document below goes on from
    // there with the same writer and log.
    expect_verdicts(writer, log, contract, contract_changes, reports);

    // A frame that holds sealed text, and a numbered list.
    const Path drawn = support::sealed_text_sample(writer, log, "框与编号",
                                                   support::source_folder() / "tests/eseal/writer/drawn.fodt");
    const std::vector<Change> drawn_changes = {
        {"as sealed", {}, {}, kValid},
        {"the frame moved far outside the page",
         [](std::string& xml) {
             // The from-left and from-top positions make the frame use its svg:x and svg:y. With
             // an alignment such as centred, the offsets inserted below would have no effect.
             add_automatic_style(xml,
                                 R"(<style:style style:name="VemoAway" style:family="graphic" )"
                                 R"(style:parent-style-name="Frame"><style:graphic-properties )"
                                 R"(style:horizontal-pos="from-left" style:horizontal-rel="paragraph" )"
                                 R"(style:vertical-pos="from-top" style:vertical-rel="paragraph"/></style:style>)");
             // Goes from the frame's name back to its tag, then forward to its style name. npos is
             // handed on from step to step, so one check covers them all.
             const size_t name = xml.find(R"(draw:name="补充")");
             const size_t tag = name == std::string::npos ? name : xml.rfind("<draw:frame", name);
             const size_t style = tag == std::string::npos ? tag : xml.find(R"(draw:style-name=")", tag);
             // A style name found behind the frame's name could belong to another element, so the
             // edit requires the style attribute to come first in the tag.
             if (style == std::string::npos || style > name)
                 throw std::runtime_error("no frame in the saved document");
             const size_t value = style + std::string(R"(draw:style-name=")").size();
             // The later position is changed first. Inserting the offsets at the front of the tag
             // beforehand would shift the text and make `value` wrong.
             xml.replace(value, xml.find('"', value) - value, "VemoAway");
             xml.insert(tag + std::string("<draw:frame").size(), R"( svg:x="-60cm" svg:y="-60cm")");
         },
         {},
         kInvalid},
        {"the clauses renumbered",
         [](std::string& xml) {
             // The first item is now labelled 3 and the rest count on from it, while the text of
             // the clauses stays the same.
             replace_first(xml, R"(<text:list-level-style-number text:level="1")",
                           R"(<text:list-level-style-number text:level="1" text:start-value="3")");
         },
         {},
         kInvalid},
        {"the text of a footnote",
         [](std::string& xml) { replace_first(xml, "质量以国家标准为准", "质量不作要求"); },
         {},
         kInvalid},
        {"a shape without text moved over the amount",
         [](std::string& xml) {
             const std::regex place(R"re((<draw:rect [^>]*?svg:y=")[^"]*")re");
             if (!std::regex_search(xml, place))
                 throw std::runtime_error("no shape in the saved document");
             // The group includes the opening quote, so only the value and the closing quote are
             // written anew: svg:y="5cm" becomes svg:y="-3cm". The minus sign also ends the group
             // number; a digit there would be read as part of it.
             xml = std::regex_replace(xml, place, "$1-3cm\"", std::regex_constants::format_first_only);
         },
         {},
         kInvalid},
    };
    expect_verdicts(writer, log, drawn, drawn_changes, reports);
}

// A selection seal covers how its text is drawn, and where the selection stands: its bookmark moved onto a copy of
// the clause at the document's end, while the clause in its place reads otherwise, breaks it. Edits outside it do not.
TEST(WriterSealDrawn, ASelectionSealIsBoundToWhereTheSelectionStands) {
    auto key = support::with_seal(support::plug_in_key());
    // The key tree setting is written before the writer is made, and the test stops here if that
    // fails.
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignSupportSelect", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("选定 所见", "odt");
    writer.open(document);
    // The seal is called for first and the selection made afterwards, from the start of the
    // document to the end of its first line. The cell test below does it the other way round.
    support::seal_and_close(
        writer, log, document,
        [&] {
            writer.call("AddESeal");
            writer.press_and_settle({"ctrl+Home", "shift+End"});
        },
        0, true);
    // Makes sure that the seal left a bookmark in the saved text, since one of the changes moves
    // it.
    ASSERT_THAT(support::saved_part(document, "content.xml"), HasSubstr(R"(<text:bookmark-start text:name=)"));
    const std::vector<Change> changes = {
        {"an edit outside the selection",
         [](std::string& xml) { replace_first(xml, "签订日期", "签署日期"); },
         {},
         kValid},
        {"the bookmark moved onto a copy at the end",
         [](std::string& xml) {
             std::smatch start;
             // The name is taken from the document, because the end tag has to carry the same one.
             // Name and tag are copied into strings before `xml` is changed, which would leave the
             // match pointing at moved text.
             if (!std::regex_search(xml, start, std::regex(R"re(<text:bookmark-start text:name="([^"]+)"/>)re")))
                 throw std::runtime_error("no bookmark in the saved document");
             const std::string name = start[1].str();
             const std::string start_tag = start[0].str();
             const std::string end_tag = R"(<text:bookmark-end text:name=")" + name + R"("/>)";
             // Afterwards the bookmark has its old name and still encloses 采购合同 ("purchase
             // contract"), but at the end of the document, while the heading reads 作废合同 ("void
             // contract"). A check of the bookmarked text alone would notice nothing.
             replace_first(xml, start_tag, "");
             replace_first(xml, end_tag, "");
             replace_first(xml, "采购合同", "作废合同");
             replace_first(xml, "</office:text>",
                           "<text:p>" + start_tag + "采购合同" + end_tag + "</text:p></office:text>");
         },
         {},
         kInvalid},
        {"the selection struck through",
         [](std::string& xml) { style_characters(xml, "采购合同", R"(style:text-line-through-style="solid")"); },
         {},
         kInvalid},
    };
    // Starts at 0, as the sealed document has not been opened again yet.
    size_t reports = 0;
    expect_verdicts(writer, log, document, changes, reports);
}

// A cell seal covers how its cell's text is drawn, and the cell's own background.
TEST(WriterSealDrawn, ACellSealCoversHowItsCellIsDrawn) {
    auto key = support::with_seal(support::plug_in_key());
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignSupportCell", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("单元格 所见", "odt");
    writer.open(document);
    support::seal_and_close(
        writer, log, document,
        [&] {
            // The caret is put in place before the seal is called for, and nothing is selected:
            // the cell is given by where the caret stands.
            writer.press_and_settle({"ctrl+End", "Up"});
            writer.call("AddESeal");
        },
        0, true);
    // The first row edits a clause elsewhere and must leave the seal valid. The second changes
    // only how the cell's text is drawn, not its characters.
    const std::vector<Change> changes = {
        {"an edit outside the cell", [](std::string& xml) { replace_first(xml, "第二条", "第三条"); }, {}, kValid},
        {"the cell's text struck through",
         [](std::string& xml) { style_characters(xml, "甲方（盖章）", R"(style:text-line-through-style="solid")"); },
         {},
         kInvalid},
    };
    size_t reports = 0;
    // The two changes look at reports 0 and 1 of this test's own log.
    expect_verdicts(writer, log, document, changes, reports);
}
