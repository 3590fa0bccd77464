/*
 * Checks where sign fields land on a page, given a fixed position or a keyword, by placing
 * settings on small sample documents. Keywords are found in two ways, by a locator that needs
 * global parameters and by the page text, and a flag chooses which goes first. The fixture sets up
 * the log and the locator before each test and opens documents in one engine. Fields are compared
 * as text with page and edges, and the log shows which way was taken.
 */
#include <gmock/gmock.h>

#include "common/log.h"
#include "docview/sign_field_placement.h"
#include "locator/global_params.h"
#include "pdfengine/pdf_engine.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"
#include "support/sample_pdf.h"

using support::SamplePage;
using support::SamplePdf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// By default this covers 100 to 220 across and 200 to 260 up.
SigSetting on_page(int page, int left = 100, int bottom = 200, int width = 120) {
    return {.SigPos = {.SignPage = page, .SigLeft = left, .SigBottom = bottom, .SigWidth = width, .SigHeight = 60}};
}

/// Index 0 asks for all.
SigSetting after(const std::string& keyword, int index = 1) {
    // OffsetX counts from the end of the keyword and OffsetY from its lower edge to the top of the
    // field, so a field hangs just below and to the right of its word.
    return {.SigPos = {.SearchKeyWord = keyword,
                       .KeyWordIndex = index == 0 ? 1 : index,
                       .SignPage = 0,
                       .OffsetX = 10,
                       .OffsetY = -5,
                       .SigWidth = 120,
                       .SigHeight = 60,
                       .bSearchAll = index == 0}};
}

class SignFields : public testing::Test {
protected:
    void SetUp() override {
        // The log comes first, so that messages from setting up the locator are already caught.
        m_log.open(support::home() / "log");
        m_log.make_current();
        ASSERT_EQ(create_global_params(support::built_program_folder()), 0);
        ASSERT_EQ(init_global_params(), 0);
    }
    // One test frees the parameters itself, so this can be the second call in a row.
    void TearDown() override { free_global_params(); }

    void open(const SamplePdf& pdf) { ASSERT_TRUE(m_engine.open(pdf.save("合同.pdf"))); }

    /// Each field as "page: left bottom right top".
    std::vector<std::string> place(const std::vector<SigSetting>& settings, bool locator_first = true,
                                   const std::vector<SignatureMark>& signatures = {}) const {
        std::vector<std::string> fields;
        for (const SigSetting& field : place_sign_fields(settings, m_engine, signatures, locator_first)) {
            const SignFieldInfo& at = field.SigPos;
            fields.push_back(platform::formatted("%d: %d %d %d %d", at.SignPage, at.SigLeft, at.SigBottom,
                                                 at.SigLeft + at.SigWidth, at.SigBottom + at.SigHeight));
        }
        return fields;
    }

    static std::string log() { return support::read_log(support::home() / "log"); }

    QZLog m_log;
    PDFEngine m_engine;
};

}  // namespace

TEST_F(SignFields, AtFixedPositions) {
    // Five pages, so -1 means page 5 and -6 lies before the first. On the page turned by 90 the
    // width and height change places: 100 + 60 = 160 and 200 + 120 = 320. Pages turned by 180 or
    // 270 get no field. A negative or unset edge becomes 0, but a width of 0 gives nothing.
    open({{SamplePage(), SamplePage().rotate(90), SamplePage().rotate(180), SamplePage().rotate(270), SamplePage()}});
    const struct {
        SigSetting setting;
        std::vector<std::string> fields;
    } cases[] = {
        {on_page(1), {"1: 100 200 220 260"}},
        {on_page(2), {"2: 100 200 160 320"}},
        {on_page(3), {}},
        {on_page(4), {}},
        {on_page(-1), {"5: 100 200 220 260"}},
        {on_page(-6), {}},
        {on_page(kUnset), {}},
        {on_page(1, -30, kUnset), {"1: 0 0 120 60"}},
        {on_page(1, 100, 200, 0), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place({c.setting}), c.fields) << &c - cases;
}

TEST_F(SignFields, KeepTheSignersSettingsAndAvoidSignatures) {
    open({{SamplePage(), SamplePage()}});
    SigSetting setting = on_page(1);
    setting.Name = "张三";
    setting.SigAlpha = 40;
    setting.PenAttr.PenWidth = 7;
    const SigSetting field = place_sign_fields({setting}, m_engine, {}, true).at(0);
    EXPECT_EQ(std::tie(field.Name, field.SigAlpha, field.PenAttr.PenWidth), std::tuple("张三", 40, 7));

    // The signature's centre is at 161, 230. The first field, centred at 160, 230, counts as
    // already signed and is left out. The third, moved by 3, is kept although it also covers the
    // signature, so overlapping alone does not decide.
    EXPECT_THAT(place({on_page(1), on_page(2), on_page(1, 103)}, true, {{1, {151, 220, 171, 240}}}),
                ElementsAre("2: 100 200 220 260", "1: 103 200 223 260"));
}

TEST_F(SignFields, HangFromTheirKeywordOnCroppedAndRotatedPages) {
    // The matrix turns the text a quarter to the left, so it reads upright once the page is turned
    // by 90 to the right.
    const char* upright_when_turned = "BT /Latin 12 Tf 0 1 -1 0 200 100 Tm (Signed) Tj ET";
    open({{
        SamplePage().text(100, 500, "Signed"),
        SamplePage().text(100, 500, "Signed").crop({50, 70, 400, 600}),
        SamplePage().draw(upright_when_turned).rotate(90).crop({50, 70, 400, 600}),
        SamplePage().text(100, 500, "Signed").rotate(180),
    }});
    // The locator sees the word end at 142, and 142 + 10 = 152 is the left edge. Cropping does not
    // shift the result. On the turned page the word runs upwards, so the 10 goes up and the 5 goes
    // right, and the sides are swapped. The page turned by 180 gives no field.
    EXPECT_THAT(place({after("Signed", 0)}),
                ElementsAre("1: 152 432 272 492", "2: 152 432 272 492", "3: 208 152 268 272"));
    EXPECT_THAT(log(), HasSubstr("sign field pdf positon: l = 152, b = 432, r = 272, t = 492"));
    // The page text knows where the last letter really ends.
    EXPECT_THAT(place({after("Signed", 0)}, false),
                ElementsAre("1: 148 431 268 491", "2: 148 431 268 491", "3: 209 148 269 268"));
}

TEST_F(SignFields, GoToTheOccurrenceAskedForByEitherMethod) {
    open({std::vector(3, SamplePage().text(100, 500, "甲方签名"))});
    // Each page holds the keyword once, so the occurrence equals the page. Unset means the first,
    // negative numbers count from the end, 4 is too many, and 0 asks for all.
    const std::pair<int, std::string> cases[] = {{kUnset, "1"}, {2, "2"}, {-1, "3"}, {-3, "1"}, {4, ""}, {0, "123"}};
    for (const bool locator_first : {true, false}) {
        for (const auto& [index, expected] : cases) {
            std::string pages;
            // The first character is the whole page number, as there are only three pages.
            for (const std::string& field : place({after("签名", index)}, locator_first))
                pages += field[0];
            EXPECT_EQ(pages, expected) << index << ", " << locator_first;
        }
    }
}

TEST_F(SignFields, FallBackOnThePageText) {
    open({std::vector(33, SamplePage().text(100, 500, "Signed"))});
    // The locator refuses 33 as an index, so the page text has to find the last occurrence.
    EXPECT_THAT(place({after("Signed", 33)}), ElementsAre(testing::StartsWith("33:")));
    EXPECT_THAT(log(), AllOf(HasSubstr("set_search_index failed, rv = 514"), HasSubstr("search text ok by method 2")));
}

TEST_F(SignFields, EndAtASettingThatCannotBeMet) {
    const std::string too_long(33, 'x');
    open({{SamplePage().text(10, 500, too_long)}});
    // The field before the bad setting stays and the one after it is not placed. The 33 letters
    // fail even though the page contains them.
    for (const SigSetting& bad : {after(""), after("absent"), after(too_long)})
        EXPECT_THAT(place({on_page(1), bad, on_page(1, 300)}), ElementsAre("1: 100 200 220 260"));
}

TEST_F(SignFields, NeedTheLocatorOnlyForKeywords) {
    const SamplePdf pdf{{SamplePage().text(100, 500, "Signed")}};
    // The empty user password lets the engine open the file, but extraction is forbidden and the
    // locator gives up on it.
    ASSERT_TRUE(m_engine.open(pdf.save_encrypted("a.pdf", {"", "owner", "128", "--extract=n"})));
    // Even with the page text first, a keyword needs the locator to have opened the file. Without
    // it the keyword is passed over and the fixed field still placed, whereas a keyword that is
    // not found ends the list.
    EXPECT_THAT(place({after("Signed"), on_page(1)}, false), ElementsAre("1: 100 200 220 260"));
    EXPECT_THAT(log(), HasSubstr("open_pdf failed, rv = 502"));

    open(pdf);
    // The same holds when the locator was never made ready: only fixed positions are left.
    free_global_params();
    EXPECT_THAT(place({after("Signed")}), IsEmpty());
    EXPECT_THAT(place({after("Signed"), on_page(1)}), ElementsAre("1: 100 200 220 260"));
}
