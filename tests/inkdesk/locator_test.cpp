/*
 * Checks keyword search in PDF text: where hits lie, in which order they come and which code each
 * refusal returns. The process-wide parameters must be created and then initialised before a
 * search can succeed, so the first test walks through that order and the fixture repeats it around
 * every later test. The fixture's search helper runs one complete query on a fresh locator and
 * leaves the hits in a shared member for the test to inspect.
 */
#include <gmock/gmock.h>

#include "locator/text_locator.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"
#include "support/sample_pdf.h"

using support::SamplePage;
using support::SamplePdf;
using testing::ElementsAre;

TEST(LocatorGlobals, NeedTheirFileInTheFolderOrAboveIt) {
    const platform::Path folder = support::home() / "a" / "b";
    const std::string pdf = SamplePdf{{SamplePage().text(10, 10, "word")}}.bytes();
    // Before the parameters exist, an empty folder gives 510, a folder without the file 511, and
    // both initialising and opening a document 512.
    EXPECT_EQ(create_global_params({}), 510);
    EXPECT_EQ(create_global_params(folder), 511);
    EXPECT_EQ(init_global_params(), 512);
    EXPECT_EQ(TextLocator().open_pdf(pdf), 512);

    support::write_file("a/textlocator.rc", "");
    // Only the folder itself and its direct parent are searched: from a/b/c the file in a is too
    // far up. A trailing separator does not count as a level, so a/b/ still reaches a.
    EXPECT_EQ(create_global_params(folder / "c"), 511);
    EXPECT_EQ(create_global_params(folder / ""), 0);
    // The empty folder refused above is accepted now, because the parameters already exist.
    EXPECT_EQ(create_global_params({}), 0);
    {
        // The inner block destroys the locator before the parameters are freed.
        TextLocator locator;
        TextPosResult hits;
        locator.set_search_text("word");
        ASSERT_EQ(locator.open_pdf(pdf), 0);
        EXPECT_EQ(locator.get_text_pos(hits), 505) << "no encoding yet";
        EXPECT_EQ(init_global_params(), 0);
        EXPECT_EQ(locator.get_text_pos(hits), 0);
    }
    free_global_params();
}

class Locator : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(create_global_params(support::built_program_folder()), 0);
        ASSERT_EQ(init_global_params(), 0);
    }
    void TearDown() override { free_global_params(); }

    // Index 0 asks for all hits, a positive index for that many; last 0 means no limit on the page
    // range. The setters are expected to accept every value passed here, so range errors that
    // depend on the page count show up in the returned code.
    int find(const SamplePdf& pdf, std::string_view keyword, int index = 1, int first = 1, int last = 0) {
        // Declared before the locator so that the document's bytes outlive it.
        const std::string bytes = pdf.bytes();
        TextLocator locator;
        EXPECT_EQ(locator.open_pdf(bytes), 0);
        EXPECT_EQ(locator.set_search_page_range(first, last), 0);
        EXPECT_EQ(locator.set_search_index(index), 0);
        EXPECT_EQ(locator.set_search_text(platform::to_gbk(keyword)), 0);
        return locator.get_text_pos(m_hits);
    }

    /// Page and left edge of each hit.
    std::vector<std::pair<int, int>> places() const {
        std::vector<std::pair<int, int>> result;
        // The small addition keeps a float just under a whole number from being cut to the one
        // below: 99.995 becomes 100, not 99.
        for (const TextHit& hit : m_hits)
            result.emplace_back(hit.page, static_cast<int>(hit.left + 0.01));
        return result;
    }

    TextPosResult m_hits;
};

TEST_F(Locator, MeasuresFromTheCornerOfThePageAsShown) {
    const std::string upright_when_turned = "BT /Latin 12 Tf 0 1 -1 0 200 100 Tm (Signed) Tj ET";
    // The right edge is the left edge of the last character plus the full font size: 100 + 30.68 +
    // 12 = 142.68, and a lone S ends at 112. Coordinates start at the lower left corner of the
    // visible page, so the crop box takes 50 and 70 off. On the turned page, 595 wide, the
    // baseline at x = 200 ends up 595 - 200 = 395 high, and the descent brings the bottom to
    // 392.52.
    const struct {
        SamplePage page;
        const char* keyword;
        TextHit hit;
    } cases[] = {
        // In Helvetica 12 "Signe" is 30.68 wide and the descent is 2.48.
        {SamplePage().text(100, 500, "Signed"), "Signed", {1, 100, 497.52f, 142.68f, 509.52f}},
        {SamplePage().text(100, 500, "Signed"), "S", {1, 100, 497.52f, 112, 509.52f}},
        {SamplePage().text(100, 500, "甲方签名：", 20), "签名", {1, 140, 497.6f, 180, 517.6f}},
        {SamplePage().text(100, 500, "Signed").crop({50, 70, 400, 600}), "Signed", {1, 50, 427.52f, 92.68f, 439.52f}},
        {SamplePage().draw(upright_when_turned).rotate(90), "Signed", {1, 100, 392.52f, 142.68f, 404.52f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        ASSERT_EQ(find({{c.page}}, c.keyword), 0);
        EXPECT_NEAR(m_hits[0].left, c.hit.left, 0.01);
        EXPECT_NEAR(m_hits[0].bottom, c.hit.bottom, 0.01);
        EXPECT_NEAR(m_hits[0].right, c.hit.right, 0.01);
        EXPECT_NEAR(m_hits[0].top, c.hit.top, 0.01);
    }
}

TEST_F(Locator, SeesTextAsAReaderDoes) {
    // In the TJ row, 540 moves the pen back by 540 / 1000 * 12 = 6.48 points, nearly the width of
    // the letter, so each letter is drawn twice almost in place and must count once.
    const auto drawn = [](const std::string& text) { return SamplePage().draw("BT /Latin 12 Tf " + text + " ET"); };
    const struct {
        const char* name;
        SamplePage page;
        // Keywords are matched in GBK by whole characters. 丄 is 81 41, whose second byte equals A,
        // and 啊啊 is B0 A1 B0 A1, whose middle two bytes would read as “; neither may match.
        const char* keyword;
        // 505 means the keyword is not there; 507 means it is there but broken over two lines,
        // which gives no hit either.
        int code;
        size_t hits;
    } cases[] = {
        {"absent", SamplePage().text(100, 500, "甲方"), "签名", 505, 0},
        {"across lines", SamplePage().text(100, 500, "甲方签").text(100, 486, "名处"), "签名", 507, 0},
        {"across a gap", SamplePage().text(100, 500, "a").text(115, 500, "b"), "ab", 0, 1},
        {"drawn out of order", SamplePage().text(112, 500, "名").text(100, 500, "签"), "签名", 0, 1},
        {"with a drawn blank", SamplePage().text(100, 500, "a b"), "ab", 505, 0},
        {"spaced out", drawn("4 Tc 100 500 Td (sign) Tj"), "sign", 0, 1},
        {"word in fake bold", SamplePage().text(100, 500, "签名").text(100.3, 500, "签名"), "签名", 0, 1},
        {"letters in fake bold", drawn("100 500 Td [(a) 540 (a) (b) 540 (b)] TJ"), "ab", 0, 1},
        {"not overlapping", SamplePage().text(100, 500, "ababab"), "abab", 0, 1},
        {"trail byte 0x41", SamplePage().text(100, 500, "丄"), "A", 505, 0},
        {"two halves of characters", SamplePage().text(100, 500, "啊啊"), "“", 505, 0},
        {"replacement text", drawn("100 500 Td /Span <</ActualText(sign)>> BDC (xyz) Tj EMC"), "sign", 0, 1},
        {"outside the crop box", SamplePage().text(500, 500, "sign").crop({0, 0, 300, 842}), "sign", 505, 0},
        {"running up", drawn("0 1 -1 0 200 100 Tm (sign) Tj"), "sign", 0, 1},
        {"running down", drawn("0 -1 1 0 200 100 Tm (sign) Tj"), "sign", 0, 1},
        {"upside down", drawn("-1 0 0 -1 200 100 Tm (sign) Tj"), "sign", 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find({{c.page}}, c.keyword, 0), c.code) << c.name;
        // The hits member is reused from row to row, so a failed search has to empty it.
        EXPECT_EQ(m_hits.size(), c.hits) << c.name;
    }
}

TEST_F(Locator, CountsColumnByColumn) {
    SamplePage page;
    // The right column is drawn first, yet the left one must be reported first, from top to
    // bottom.
    page.text(300, 700, "x right").text(300, 686, "x right").text(50, 700, "x left").text(50, 686, "x left");
    ASSERT_EQ(find({{page}}, "x", 0), 0);
    EXPECT_EQ(places(), (decltype(places()){{1, 50}, {1, 50}, {1, 300}, {1, 300}}));
}

TEST_F(Locator, WalksThePagesInEitherDirection) {
    using Place = std::pair<int, int>;
    const SamplePage once = SamplePage().text(100, 500, "Signed");
    const SamplePdf pdf{{once, once, SamplePage(once).text(200, 300, "Signed")}};

    EXPECT_EQ(find(pdf, "Signed", 0), 0);
    EXPECT_THAT(places(), ElementsAre(Place{1, 100}, Place{2, 100}, Place{3, 100}, Place{3, 200}));
    // A negative first page counts from the end and walks backwards, which also reverses the hits
    // within a page: on page 3 the one at 200 comes before the one at 100.
    EXPECT_EQ(find(pdf, "Signed", 3, -1), 0);
    EXPECT_THAT(places(), ElementsAre(Place{3, 200}, Place{3, 100}, Place{2, 100}));
    EXPECT_EQ(find(pdf, "Signed", 0, -2, 2), 0);
    EXPECT_THAT(places(), ElementsAre(Place{2, 100}));

    // Page 1 holds a single hit, so asking for two fails and reports none, not even the one found.
    EXPECT_EQ(find(pdf, "Signed", 2, 1, 1), 520);
    EXPECT_TRUE(m_hits.empty());
    // INT_MIN has no positive counterpart in int, so it cannot be turned into a page counted from
    // the end.
    EXPECT_EQ(find(pdf, "Signed", 1, INT_MIN), 517);
    EXPECT_EQ(find(pdf, "Signed", 1, 1, 4), 518);
    EXPECT_EQ(find(pdf, "Signed", 1, 3, 2), 519);

    EXPECT_EQ(find({std::vector(40, once)}, "Signed", 0), 0);
    // One hit on each of 40 pages is cut off at 32, the same limit that makes index 33 invalid.
    EXPECT_EQ(m_hits.size(), 32);
}

TEST_F(Locator, RefusesWhatItCannotSearch) {
    const SamplePdf pdf{{SamplePage().text(100, 500, "Signed")}};
    TextLocator locator;
    EXPECT_EQ(locator.set_search_text(std::string(32, 'x')), 0);
    EXPECT_EQ(locator.set_search_text("Signed"), 0);
    // The limit is 32 bytes; the refused keywords leave "Signed" in place for the search below.
    EXPECT_EQ(locator.set_search_text(std::string(33, 'x')), 508);
    EXPECT_EQ(locator.set_search_text(""), 509);
    EXPECT_EQ(locator.set_search_index(33), 514);
    EXPECT_EQ(locator.set_search_index(-1), 515);
    EXPECT_EQ(locator.set_search_page_range(0, 0), 516);
    EXPECT_EQ(locator.open_pdf(pdf.save("plain.pdf").native()), 0);
    EXPECT_EQ(locator.get_text_pos(m_hits), 0) << "the refused values changed nothing";

    // This file opens without a password but forbids extracting text. The refused open also drops
    // the plain document opened before, hence 504 from the next search.
    EXPECT_EQ(locator.open_pdf(pdf.save_encrypted("no copy.pdf", {"", "owner", "128", "--extract=n"}).native()), 502);
    EXPECT_EQ(locator.get_text_pos(m_hits), 504);
    EXPECT_EQ(locator.open_pdf(pdf.save_encrypted("locked.pdf", {"user", "owner", "128"}).native()), 503);
    EXPECT_EQ(locator.open_pdf("%/plain.pdf"), 503);
    EXPECT_EQ(locator.open_pdf(""), 503);
}
