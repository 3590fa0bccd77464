#include <gmock/gmock.h>

#include "document_content.h"
#include "platform/text.h"

using namespace eseal;
using namespace eseal::content;

namespace {

constexpr int32_t kRed = 0x0000FF;

TextChars chars(std::string_view text, int32_t colour = kAutomaticColour, float size = 10.5F) {
    TextChars result;
    for (const char c : text)
        result.push_back({std::string(1, c), colour, size});
    return result;
}

TextChars operator+(TextChars a, const TextChars& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// These layouts are compared byte for byte with what earlier seals signed.
TEST(DocumentContent, RunLayoutsAreKeptByteForByte) {
    const TextChars ten = chars("abcdefghij");
    const TextChars spaced = chars("ab") + chars(" \r") + chars("cd");
    const TextChars two_colours = chars("a") + chars("b", kRed);
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"old colour runs: only the start values", GetDocColorRunsOld(ten), "0,0;"},
        {"old colour runs of colour 0", GetDocColorRunsOld(chars("abc", 0)), ""},
        {"colour runs count in hexadecimal", GetDocColorRuns(ten, 2), ":ff000000,a;"},
        {"colour and size runs", GetDocColorSizeRuns(ten, 2), "0,0,0.000000;:ff000000,9,10.500000;"},
        {"size runs end without a colon", GetDocSizeRuns(ten, 2), "0,0,0.000000;0,9,10.500000;"},
        {"version 2 skips blanks and paragraph ends", GetDocColorRuns(spaced, 2), ":ff000000,4;"},
        {"version 1 counts them", GetDocColorRuns(spaced, 1), ":ff000000,6;"},
        {"version 1 of colour and size skips only control characters", GetDocColorSizeRuns(spaced, 1),
         "0,0,0.000000;:ff000000,4,10.500000;"},
        {"old bookmark runs reverse the text", GetBookmarkColorRunsOld(two_colours), "ba0,0;ff000000,0;"},
        {"bookmark runs follow their last character", GetBookmarkColorRuns(two_colours, 2), "a:ff000000,1;b:ff,1;"},
        {"bookmark size runs", GetBookmarkSizeRuns(chars("a b"), 2), "ab:0,2,10.500000;"},
        {"text frame with colour alone prints size 0 inside",
         GetTextFrameText(two_colours + chars("c", kRed), true, false), "ab:ff000000,1,0.000000;c:ff,2,10.500000;"},
        {"text frame without switches has no runs", GetTextFrameText(two_colours, false, false), "ab"},
        {"cell content with colour", GetSealCellContent(chars("x", kRed), false, true), "x ff,0.000000;"},
        {"comments", GetCommentsText({"好", "b"}), platform::to_gbk("1:好;2:b;")},
        {"main text with its count", GetDocText("合同", 2), platform::to_gbk("合同_2")},
        {"main text without a count", GetDocText("\r", 0), "\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(DocumentContent, ChineseCountsAndCharactersOutsideGbkStayDistinct) {
    TextChars text = {{"中", kAutomaticColour, 10.5F}, {"\U0001F600", kAutomaticColour, 10.5F}};
    EXPECT_EQ(GetDocColorRuns(text, 2), ":ff000000,2;");
    const std::string one = GetBookmarkText(text);
    text[1].text = "\U0001F601";
    EXPECT_NE(GetBookmarkText(text), one);
}

TEST(DocumentContent, ObjectListsLeaveOutControlsAndNameOnlyTextBoxes) {
    DocObject seal{kInlineControl, "", 40.6, 50.2};
    seal.seal = true;
    const DocObject picture{3, "图1", 20.9, 30.1};
    const std::vector<DocObject> inline_objects = {seal, picture};
    DocObject box{kTextBox, "框", 10, 20, 1, 2};
    box.frame = chars("ab");
    DocObject group{kGroup, "组"};
    group.items = {box, DocObject{1}};
    const DocObject control{kFloatingControl, "印章"};
    const std::vector<DocObject> floating = {box, control, group};

    EXPECT_EQ(GetShapesInfo(inline_objects, floating, 2),
              platform::to_gbk("InlineShapeCount:2;ShapeCount:2\r\nNo.2;Height:20;Width:30;ScaleHeight:0;ScaleWidth:0;"
                               "Type:3No.1;Name:框;Height:10;Width:20;Left:1;Top:2;Type:17No.3;Name:组;Height:0;"
                               "Width:0;Left:0;Top:0;Type:6"));
    EXPECT_THAT(GetShapesInfo(inline_objects, {}, 1), testing::StartsWith("InlineShapeCount:2;ShapeCount:0\r\nNo.1;"
                                                                          "Height:40.600000;Width:50.200000;"));
    EXPECT_EQ(GetTextBoxesContent({}, floating, true, true),
              "\r\nNo.1;Name:;Con:(ab:ff000000,2,10.500000;)\r\nNo.3;Name:;Con:(<<ab:ff000000,2,10.500000;>>)");
    DocObject empty_group{kCanvas};
    EXPECT_EQ(GetTextBoxesContent({}, {empty_group}, true, true), "\r\nNo.1;Name:;Con:()");

    // A frame in the text shows its text as a floating one does; objects in the text without text add nothing.
    DocObject in_text{kTextBox, "框2"};
    in_text.frame = chars("cd");
    EXPECT_EQ(GetTextBoxesContent({picture, in_text}, {box}, true, false),
              "\r\nInline.2;Con:(cd:ff000000,2,10.500000;)\r\nNo.1;Name:;Con:(ab:ff000000,2,10.500000;)");
    EXPECT_EQ(GetTextBoxesContent(inline_objects, floating, true, true), GetTextBoxesContent({}, floating, true, true));
}

// Hidden text is listed after what a seal covered before, and only when there is some: a document that hides nothing
// reads as it always did.
TEST(DocumentContent, HiddenCharactersAreListedOnlyWhereThereAreSome) {
    const auto hidden = [](TextChars text, std::initializer_list<size_t> at) {
        for (const size_t i : at)
            text[i].hidden = true;
        return text;
    };
    const TextChars text = chars("abcdef");
    EXPECT_EQ(GetHiddenRuns(text), "");
    EXPECT_EQ(GetHiddenRuns(hidden(text, {0, 1, 4})), "\x01HIDDEN:0,2;4,1;");
    EXPECT_EQ(GetHiddenRuns(hidden(chars("abcdefghijklmnopq"), {16}), " No.3"), "\x01HIDDEN No.3:10,1;");
    // The same characters hidden elsewhere give another list.
    EXPECT_NE(GetHiddenRuns(hidden(text, {1})), GetHiddenRuns(hidden(text, {2})));

    DocObject box{kTextBox};
    box.frame = hidden(chars("xy"), {1});
    DocObject group{kGroup};
    group.items = {DocObject{1}, box};
    DocObject in_text{kTextBox};
    in_text.frame = hidden(chars("z"), {0});
    EXPECT_EQ(GetDocHiddenText(text, {}, {box, DocObject{kTextBox}}, true), "\x01HIDDEN No.1:1,1;");
    EXPECT_EQ(GetDocHiddenText(hidden(text, {5}), {in_text}, {group, box}, true),
              "\x01HIDDEN:5,1;\x01HIDDEN Inline.1:0,1;\x01HIDDEN No.1.2:1,1;\x01HIDDEN No.2:1,1;");
    EXPECT_EQ(GetDocHiddenText(text, {in_text}, {group}, false), "");
}

TEST(SealPlacement, AMovedSealStaysOnThePage) {
    constexpr PagePoint kSize{100, 50};
    constexpr PagePoint kPage{1000, 2000};
    const struct {
        const char* name;
        PagePoint from, delta, to;
    } cases[] = {
        {"inside", {200, 300}, {30, -40}, {230, 260}},
        {"past the right edge ends at it", {850, 300}, {80, 0}, {900, 300}},
        {"past the bottom edge ends at it", {200, 1900}, {0, 70}, {200, 1950}},
        {"left of the page stops at 0", {20, 300}, {-50, 0}, {0, 300}},
        {"above the page stops at 0", {200, 10}, {0, -30}, {200, 0}},
        {"ending exactly at the edge stays", {850, 300}, {50, 0}, {900, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placed_in_page(c.from, c.delta, kSize, kPage), c.to) << c.name;
    // A seal wider than the page starts at its left edge.
    EXPECT_EQ(placed_in_page({0, 0}, {10, 0}, {1200, 50}, kPage), (PagePoint{0, 0}));
}
