/*
 * Pins down the text form in which cells and shapes are sealed, and the stream that stores a
 * seal's properties. Signatures are computed over this text, so the expected strings are written
 * out byte by byte: any change to them would break seals already made. Some tests read through a
 * FakeCalc, while others build a GridRange by hand to reach states such as hidden cells or mixed
 * fonts. The text is GBK, so most expected strings go through to_gbk.
 */
#include <gmock/gmock.h>

#include "common/base64.h"
#include "eseal/grid_sealer.h"
#include "fake_calc.h"
#include "grid_content.h"
#include "grid_properties.h"
#include "platform/text.h"

using namespace eseal;
using namespace eseal::grid_content;
using support::FakeCalc;
using support::FakeWorkbook;

namespace {

// The colour is written as a decimal number, so this one appears as 255 in the sealed text.
constexpr int32_t kRed = 0x0000FF;

}  // namespace

TEST(GridContent, TheSheetIsReadInTheFixedLayoutWithItsMuddledHeader) {
    FakeWorkbook book;
    FakeCalc host(book, 0);
    book.sheets[0].set(1, 1, "Name");
    book.sheets[0].set(2, 1, "100", kRed);
    // A cell with an error is written by its formula, so "=1/0" appears in the text and "#DIV/0!"
    // does not.
    book.sheets[0].set_error(2, 2, "=1/0");
    const std::string expected = platform::to_gbk(
        "RowBegin:1,Count:1,ColumnBegin:2,Count:2;\tName:0,宋体,11.00;\t:0,宋体,11.00;\t100:255,宋体,11.00;"
        "\t=1/0:0,宋体,11.00;");
    // The cell at row 1, column 2 was never set, but it lies inside the used area and is written
    // with an empty text and the default font.
    EXPECT_EQ(ReadSheetContent(*host.used_range()), expected);
    EXPECT_EQ(ReadShapesText(*host.shapes(), 2), "ShapeCount:0\r\n") << "the seal itself is left out";

    // First row and first column stand behind the wrong labels.
    FakeWorkbook other;
    FakeCalc elsewhere(other, 0);
    other.sheets[0].set(5, 3, "x");
    other.sheets[0].set(7, 4, "y");
    // The used area starts at row 5, column 3 and spans 3 rows and 2 columns. The four header
    // numbers are therefore first row, first column, rows, columns, whatever their labels say.
    EXPECT_THAT(ReadSheetContent(*elsewhere.used_range()),
                testing::StartsWith("RowBegin:5,Count:3,ColumnBegin:3,Count:2;"));
}

// A cell shown otherwise than it was sealed changes the text; a range that hides nothing and is drawn in one script
// reads exactly as it did before hidden cells and scripts were covered.
TEST(GridContent, HiddenCellsAndFurtherScriptsAreWrittenOnlyWhereThereAreSome) {
    GridRange range{{1, 1, 1, 3}, std::vector<GridCell>(3)};
    range.cells[0].text = "a";
    range.cells[0].font = {0, "宋体", 11.0F};
    const std::string plain =
        platform::to_gbk("RowBegin:1,Count:1,ColumnBegin:1,Count:3;\ta:0,宋体,11.00;\t:0,,0.00;\t:0,,0.00;");
    EXPECT_EQ(ReadRangeText(range).text, plain);

    GridRange hidden = range;
    hidden.cells[1].hidden = true;
    hidden.cells[2].hidden = true;
    // Hidden cells are written as runs, each with the index of its first cell, counted from 0, and
    // its length. Cells 1 and 2 make "1,2;", while cells 0 and 2 are not adjacent and make
    // "0,1;2,1;".
    EXPECT_EQ(ReadRangeText(hidden).text, plain + "\x01HIDDEN:1,2;");
    hidden.cells[0].hidden = true;
    hidden.cells[1].hidden = false;
    EXPECT_EQ(ReadRangeText(hidden).text, plain + "\x01HIDDEN:0,1;2,1;");
    // What the conditional formats apply comes after the hidden cells, in GBK.
    hidden.conditions = "at:0,0,1,3;{type=0,style=强调}";
    EXPECT_EQ(ReadRangeText(hidden).text,
              plain + "\x01HIDDEN:0,1;2,1;\x01CONDITIONS:" + platform::to_gbk("at:0,0,1,3;{type=0,style=强调}"));

    GridRange mixed = range;
    // The further scripts add a name and a size each to the cell's font. A script whose font is
    // mixed has no value and is written as an empty name and 0.00.
    mixed.cells[0].font.other_scripts = {{"黑体", 3.0F}, {std::nullopt, std::nullopt}};
    EXPECT_EQ(ReadRangeText(mixed).text,
              platform::to_gbk("RowBegin:1,Count:1,ColumnBegin:1,Count:3;\ta:0,宋体,11.00,黑体,3.00,,0.00;\t:0,,0.00;"
                               "\t:0,,0.00;"));
}

// ReadSheetContent gives nothing unless some cell shows real text, and this is how an empty sheet
// is recognised. ReadRangeText writes the same cells in any case.
TEST(GridContent, OnlyCellsThatShowTextMakeASheetWorthSealing) {
    GridRange range{{1, 1, 1, 2}, {GridCell{}, GridCell{}}};
    EXPECT_EQ(ReadSheetContent(range), "") << "empty cells";
    range.cells[1] = {"#DIV/0!", true, "=1/0", {}};
    EXPECT_EQ(ReadSheetContent(range), "") << "an error alone";
    EXPECT_EQ(ReadRangeText(range).text, "RowBegin:1,Count:1,ColumnBegin:1,Count:2;\t:0,,0.00;\t=1/0:0,,0.00;");
    // One cell with text is enough, and the error beside it is then written too. Unknown colour,
    // name and size become 0, nothing and 0.00.
    range.cells[0] = {"甲", false, {}, {std::nullopt, std::nullopt, std::nullopt}};
    EXPECT_EQ(ReadSheetContent(range),
              platform::to_gbk("RowBegin:1,Count:1,ColumnBegin:1,Count:2;\t甲:0,,0.00;") + "\t=1/0:0,,0.00;")
        << "mixed fonts are written as nothing";
}

TEST(GridContent, CharactersOutsideGbkKeepTheirOwnBytes) {
    const auto text = [](const char* cell) {
        return ReadRangeText({{1, 1, 1, 1}, {GridCell{cell, false, {}, {0, "宋体", 11.0F}}}}).text;
    };
    // GBK has neither character. If both were replaced by the same substitute, exchanging one for
    // the other would not change the sealed text.
    EXPECT_NE(text("\U0001F600"), text("\U0001F601"));
    // The bytes are spelled out here, so this check does not rest on to_gbk.
    EXPECT_EQ(text("宋"), "RowBegin:1,Count:1,ColumnBegin:1,Count:1;\t\xCB\xCE:0,\xCB\xCE\xCC\xE5,11.00;");
}

TEST(GridContent, ShapesAreNumberedFromTwoAndFormControlsCountOnlyInTheFirstVersion) {
    const std::vector<std::optional<GridShape>> shapes = {
        GridShape{kPictureShape, "图片 1", 10.5F, 20, 30, 40},
        GridShape{kFormControl, "按钮 2", 1, 2, 3, 4},
        GridShape{kSealShape, "印章", 90, 90, 0, 0},
        std::nullopt,
    };
    // Of the four objects the second version leaves out the form control and the seal. The picture
    // and the unreadable object make the count 2, but only the picture has an entry.
    EXPECT_EQ(ReadShapesText(shapes, 2),
              platform::to_gbk("ShapeCount:2\r\nNo.2;Name:图片 1;Height:10.500000;Width:20.000000;"
                               "Left:30.000000;Top:40.000000;Type:13"))
        << "an unreadable object is counted but not written";
    // The first version counts the form control as well, which makes 3. Numbers start at 2, and
    // the entries follow each other without a separator, as in "Type:13No.3".
    EXPECT_EQ(ReadShapesText(shapes, 1),
              platform::to_gbk("ShapeCount:3\r\nNo.2;Name:图片 1;Height:10.500000;Width:20.000000;Left:30.000000;"
                               "Top:40.000000;Type:13No.3;Name:按钮 2;Height:1.000000;Width:2.000000;Left:3.000000;"
                               "Top:4.000000;Type:8"));
}

TEST(GridContent, RangeAddressesNameTheirCellsInA1Style) {
    // An address reads first row, rows, first column, columns: "3:2;27:2" is rows 3 to 4 and
    // columns 27 to 28, so AA3 to AB4. The valid cases sit where the column letters get longer, at
    // 26 to 27 and 702 to 703. The others lack a part, hold a letter or start at row 0.
    const struct {
        const char* address;
        std::optional<CellArea> area;
        const char* first;
        const char* last;
    } cases[] = {
        {"3:2;27:2", CellArea{3, 27, 2, 2}, "AA3", "AB4"},
        {"1:1;26:1", CellArea{1, 26, 1, 1}, "Z1", "Z1"},
        {"1:1;52:2", CellArea{1, 52, 1, 2}, "AZ1", "BA1"},
        {"1:1;702:2", CellArea{1, 702, 1, 2}, "ZZ1", "AAA1"},
        {"3:2", std::nullopt},
        {"3:2;27:", std::nullopt},
        {":2;27:1", std::nullopt},
        {"3:x;27:1", std::nullopt},
        {"0:1;1:1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto area = parse_address(c.address);
        EXPECT_EQ(area, c.area) << c.address;
        if (!area)
            continue;
        EXPECT_EQ(cell_reference(area->first_row, area->first_column), c.first) << c.address;
        // The last cell is the first plus the count minus one, as both ends belong to the area.
        EXPECT_EQ(cell_reference(area->first_row + area->rows - 1, area->first_column + area->columns - 1), c.last);
        EXPECT_EQ(format_address(*area), c.address);
    }
}

TEST(GridProperties, TheStreamKeepsEveryByteOfTheDigestAndAShortStreamKeepsItsDefaults) {
    GridPropertySet p;
    p.signatureData = "sig";
    // The zeros in the middle and at the end would be lost if the digest were handled as a C
    // string.
    p.picHash = {0x12, 0x00, 0x34, 0x00};
    p.headerLength = 3;
    p.sHeader = base64_encode(Bytes{1, 2, 3});
    p.m_sNote = "note";
    p.m_bSignBookmark = 1;
    p.m_signType = 2;
    p.m_sBookmark = "1:2;3:4";
    p.m_iDisHeight = 80;
    p.m_iDisWidth = 90;
    p.m_iDisPercent = 150;
    p.m_iVersion = 2;
    p.m_iVerRivertonSim = 7;
    const Bytes stream = p.stream();
    const GridPropertySet back = GridPropertySet::from_stream(stream);
    EXPECT_EQ(back.picHash, p.picHash) << "a digest holds zero bytes";
    EXPECT_EQ(back.stream(), stream);
    EXPECT_EQ(GridPropertySet::from_bag(p.bag()).stream(), stream);

    // Cut after the range address: the display sizes and versions keep their defaults.
    const size_t cut = stream.size() - 5 * sizeof(int16_t);
    const GridPropertySet shorter = GridPropertySet::from_stream(ByteView(stream).first(cut));
    EXPECT_EQ(shorter.m_sBookmark, "1:2;3:4");
    EXPECT_EQ(shorter.m_iDisPercent, 0);
    // The default version is 1, so a stream too short to hold one is read as a seal of the first
    // content version.
    EXPECT_EQ(shorter.m_iVersion, 1);

    GridPropertySet::Bag other = p.bag();
    // A bag with another version name is ignored as a whole, and the result equals a freshly made
    // property set.
    other[GridPropertySet::kVersionName] = "2.0";
    EXPECT_EQ(GridPropertySet::from_bag(other).stream(), GridPropertySet().stream());
}
