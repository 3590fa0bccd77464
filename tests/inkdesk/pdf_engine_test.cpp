/*
 * Opens small PDFs in the engine and checks the text, boxes, links, outline and pixels that come
 * back. The documents are built in code by the support helpers and saved before the engine opens
 * them. Where a picture has to be right, poppler's pdftoppm draws the same page, and the two
 * images are compared by their dark pixels, either as a bounding rectangle or as a count of
 * differences. Drawings of forms are held to two limits: close to the expected picture, and far
 * enough from the wrong one that the first limit means something. The last test works on signed
 * files in memory and asks whether a later update changes how earlier annotations are drawn.
 */
#include "pdfengine/pdf_engine.h"

#include <gmock/gmock.h>

#include <QImage>
#include <deque>

#include "common/log.h"
#include "pdfengine/page_transform.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pdf_forgery.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"
#include "support/programs.h"
#include "support/sample_pdf.h"

using support::SamplePage;
using support::SamplePdf;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Gives out the queued passwords in order, one for each question, and then nullopt, which tells
// the engine that nobody will answer any more. An empty string in the queue is still an answer and
// does not end the asking.
struct Answers final : IInputPassword {
    explicit Answers(std::deque<std::string> texts) : left(std::move(texts)) {}
    std::optional<std::string> Ask() override {
        // Calling front() on an empty deque is undefined, so the end of the queue has to be caught
        // first.
        if (left.empty())
            return std::nullopt;
        const std::string answer = left.front();
        left.pop_front();
        return answer;
    }
    std::deque<std::string> left;
};

// Bounding rectangle of the pixels with a grey value below 128, or a null QRect if there are none.
// Light specks between dark pixels do not matter: dark corners at (10, 80) and (29, 89) alone
// already give QRect(10, 80, 20, 10).
QRect dark_area(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                area |= QRect(x, y, 1, 1);
    return area;
}

/// The pixels of the area that are dark in one image and light in the other, with the other moved by up to three
/// pixels each way so that they differ least: two renderers set the same text a pixel or two apart.
int different_pixels(const QImage& one, const QImage& other, const QRect& area) {
    // No count can exceed the number of pixels in the area, so this is a starting value that the
    // first shift can only keep or lower.
    int least = area.width() * area.height();
    // Tries 49 shifts. The area has to lie at least three pixels inside the other image, because x
    // + dx and y + dy reach that far beyond it: columns 30 to 269 are read as 27 to 272.
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += (qGray(one.pixel(x, y)) < 128) != (qGray(other.pixel(x + dx, y + dy)) < 128);
            least = std::min(least, count);
        }
    }
    return least;
}

}  // namespace

// A refused open must return false for a missing file, for bytes that are no PDF and for a PDF
// without pages. On a one-page document, requests for other pages must come back empty.
TEST(PdfEngine, RefusesWhatIsNoPdfAndPagesThatAreNotThere) {
    QZLog log;
    log.open(support::home() / "log");
    // The log has to be current before the first open, since the message about the missing file is
    // looked for in it.
    log.make_current();
    PDFEngine engine;
    EXPECT_FALSE(engine.open(support::home() / "missing.pdf"));
    EXPECT_THAT(support::read_log(support::home() / "log"), HasSubstr("open file error : err = 2, file = "));
    EXPECT_FALSE(engine.open(support::write_file("text.pdf", "no PDF")));
    EXPECT_FALSE(engine.open(SamplePdf().save("no pages.pdf")));

    const platform::Path file = SamplePdf{{SamplePage().text(9, 9, "still here")}}.save("a.pdf");
    ASSERT_TRUE(engine.open(file));
    // The text is asked for only after the file on disk has changed, so the engine must not depend
    // on the path still holding what it opened.
    support::write_file(file, "overwritten while it is open");
    EXPECT_EQ(engine.get_page_text(1, U"")->text, U"still here");
    // Pages count from 1, so 0 and 2 are the nearest numbers on either side of the only page. Each
    // call has its own way to say no: no size, a null image, an empty optional.
    for (const int page : {-1, 0, 2}) {
        EXPECT_FALSE(engine.get_page_info(page).has_size());
        EXPECT_TRUE(engine.render_page(page, 100, 0).isNull());
        EXPECT_FALSE(engine.get_page_text(page, U""));
    }
    // The page exists here; it is the requested width that is refused, with a null image as the
    // result.
    EXPECT_TRUE(engine.render_page(1, 1'000'000, 0).isNull());
}

// The same password is stored once as UTF-8 bytes and once as GBK bytes, while the answer given is
// the same string both times. The engine therefore has to try an answer in both encodings before
// it asks again.
TEST(PdfEngine, AsksUntilAPasswordFitsInEitherEncoding) {
    const SamplePdf pdf{{SamplePage().text(9, 9, "secret")}};
    for (const std::string& stored : {std::string("密码"), platform::to_gbk("密码")}) {
        const platform::Path plain = pdf.save("plain.pdf");
        const platform::Path file = support::home() / "locked.pdf";
        for (const char* bits : {"128", "256"}) {
            // With hex-bytes, qpdf takes the passwords as raw bytes and does not re-encode them,
            // which keeps the GBK form intact. The first password is the one to open with, "41" is
            // the owner's. qpdf refuses to write 128-bit encryption of this kind unless weak
            // crypto is allowed.
            ASSERT_EQ(support::run({"qpdf", plain, file, "--allow-weak-crypto", "--password-mode=hex-bytes",
                                    "--encrypt", to_hex(stored), "41", bits, "--"})
                          .status,
                      0);
            PDFEngine engine;
            Answers wrong({"wrong"});
            Answers at_last({"wrong", "", "密码"});
            // One engine goes through all three attempts, so a failed open must leave it fit for
            // another. Without anyone to ask, and with an asker that runs out after "wrong", the
            // file stays closed; an empty answer in the middle must not stop the questions.
            EXPECT_FALSE(engine.open(file));
            EXPECT_FALSE(engine.open(file, &wrong));
            ASSERT_TRUE(engine.open(file, &at_last)) << bits;
            EXPECT_EQ(engine.get_page_text(1, U"")->text, U"secret");
        }
    }
}

// Runs the 16 combinations of the page's own rotation and the rotation of the view. The box must
// land where PageTransform says, map back to where it was, and agree with poppler.
TEST(PdfEngine, DrawsAPointWhereTheTransformPutsItAndWherePopplerDoes) {
    const PageBox mark{100, 200, 140, 220};
    for (const int own : {0, 90, 180, 270}) {
        for (const int view : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << own << " + " << view);
            const auto page = [](int rotation) {
                return SamplePdf{
                    {SamplePage().crop({50, 70, 250, 370}).rotate(rotation).black_box({100, 200, 140, 220})}};
            };
            PDFEngine engine;
            ASSERT_TRUE(engine.open(page(own).save("a.pdf")));
            // The crop box is 200 by 300 points, so 400 means two pixels to a point. The width
            // refers to the page before it is turned: at a quarter turn the image is 600 by 400,
            // as the comparison of sizes with poppler at 144 dpi demands.
            const QImage image = engine.render_page(1, 400, view);
            const PageTransform transform(engine.get_page_info(1), view, 2);
            // Unrotated, the left edge is (100 - 50) * 2 = 100 and the top edge (370 - 220) * 2 =
            // 300, which gives QRect(100, 300, 80, 40).
            EXPECT_EQ(dark_area(image), transform.map_to_pixels(mark));
            // QRectF gives the exact centre (140, 320), which maps back to (120, 210). The centre
            // of a QRect is rounded to whole pixels, here (139, 319), and would miss the point by
            // half a unit.
            const PagePoint back = transform.unmap(QRectF(dark_area(image)).center());
            EXPECT_EQ(QPointF(back.x, back.y), QPointF(120, 210));

            // The view's rotation is folded into the page's own for poppler, so the sum can reach
            // 540, which is the same as 180. At 144 dpi a point is two pixels, as above.
            const auto peer = support::run({"pdftoppm", "-cropbox", "-r", "144", page(own + view).save("b.pdf")});
            const QImage expected = QImage::fromData(QByteArray::fromStdString(peer.output));
            EXPECT_EQ(image.size(), expected.size());
            EXPECT_LE((dark_area(image).center() - dark_area(expected).center()).manhattanLength(), 2);
        }
    }
}

// The pages are 100 points wide and drawn 100 pixels wide, so a pixel is a point. The box from 10
// to 20 above the bottom edge then fills rows 80 to 89.
TEST(PdfEngine, DrawsAnnotationsAndSignatureFieldsInTheirColours) {
    PDFEngine engine;
    ASSERT_TRUE(engine.open(SamplePdf{
        {
            SamplePage(100, 100).black_annotation({10, 10, 30, 20}, "/Subtype/Stamp"),
            SamplePage(100, 100).black_annotation({10, 10, 30, 20}, "/Subtype/Widget/FT/Sig/T(a)/V<</Type/Sig>>"),
            SamplePage(100, 100).draw("1 0 0 rg 0 0 100 100 re f"),
        }}.save("a.pdf")));
    EXPECT_EQ(dark_area(engine.render_page(1, 100, 0)), QRect(10, 80, 20, 10));
    EXPECT_EQ(dark_area(engine.render_page(2, 100, 0)), QRect(10, 80, 20, 10));
    // Pure red shows the order of the colour channels: with red and blue swapped the pixel would
    // be blue, which the black boxes above could not reveal.
    EXPECT_EQ(engine.render_page(3, 100, 0).pixel(50, 50), qRgb(255, 0, 0));
}

// Boxes are in the coordinates in which the text was placed, untouched by the crop box and the
// rotation of the page.
TEST(PdfEngine, GivesTextWithBoxesInPageSpace) {
    PDFEngine engine;
    ASSERT_TRUE(engine.open(
        SamplePdf{{SamplePage().crop({50, 70, 400, 600}).rotate(90).text(100, 500, "签名").text(100, 400, "A")}}.save(
            "a.pdf")));
    const ExtractedText page = engine.get_page_text(1, U"\r\n").value();
    // The given line end follows each line, the last one too. Every character of the result has a
    // box at the same index, so text and boxes must stay equally long.
    ASSERT_EQ(page.text, U"签名\r\nA\r\n");
    ASSERT_EQ(page.boxes.size(), page.text.size());
    // The second character starts at 112, one advance of 12 points after the start of the text at
    // 100. Index 2 is the "\r", which stands nowhere on the page and has an empty box.
    EXPECT_NEAR(page.boxes[1].left, 112, 0.01);
    EXPECT_TRUE(page.boxes[1].contains({118, 504}));
    EXPECT_EQ(page.boxes[2], PageBox{});
}

TEST(PdfEngine, TurnsWebAddressesIntoLinksOnce) {
    const struct {
        const char* text;
        std::vector<std::string> uris;
    } cases[] = {
        {"see www.example.org.", {"http://www.example.org"}},
        {"(https://example.org/a), http://example.org/(b)", {"http://example.org/(b)", "https://example.org/a"}},
        {"xwww.example.org a/www.example.org www.example", {}},
    };
    PDFEngine engine;
    // Renders the page before asking for links and does so on each call. Calling it twice
    // therefore shows that a second rendering does not add the same links again.
    const auto uris = [&] {
        std::vector<std::string> found;
        engine.render_page(1, 10, 0);
        for (const PdfLink& link : engine.get_page_links(1))
            found.push_back(PDFEngine::get_link_uri(link).value_or("none"));
        return found;
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine.open(SamplePdf{{SamplePage().text(50, 500, c.text)}}.save("a.pdf")));
        EXPECT_EQ(uris(), c.uris);
        EXPECT_EQ(uris(), c.uris);
    }
    // The address already has a link of the document's own lying over it. That one must remain
    // alone, with no second link made from the text.
    ASSERT_TRUE(engine.open(SamplePdf{
        {SamplePage().text(50, 500, "www.example.org").link_to_uri({60, 500, 70, 510}, "mailto:a@example.org")}}
                                .save("a.pdf")));
    EXPECT_THAT(uris(), ElementsAre("mailto:a@example.org"));
}

TEST(PdfEngine, FillsTheOutlineUntilTheTreeRefuses) {
    // Records each item as parent handle, title and target page in one string. It owns the engine
    // because AddItem needs it to turn a link into a page number.
    struct Tree final : ITocTree {
        Handle AddItem(Handle parent, const TocItem& item) override {
            if (item.title == "refused")
                return 0;
            items.push_back(std::to_string(parent) + item.title + std::to_string(engine.get_link_page(item.link)));
            // The size after the push is the handle, so the first item gets 1. That leaves 0 free
            // to mean both "no parent" and "refused".
            return items.size();
        }
        PDFEngine engine;
        std::vector<std::string> items;
    } tree;
    const SamplePdf pdf{std::vector<SamplePage>(3), {{"一", 1, {{"b", 2}, {"refused", 1}, {"lost", 1}}}, {"c", 3}}};
    ASSERT_TRUE(tree.engine.open(pdf.save("a.pdf")));
    EXPECT_TRUE(tree.engine.has_outline());
    tree.engine.fill_toc(tree);
    // "一" gets handle 1 and "b" is filed under it. The refusal after "b" ends that level, so
    // "lost" is never offered, but the level above goes on to "c".
    EXPECT_THAT(tree.items, ElementsAre("0一1", "1b2", "0c3"));
    // A web address is no place in this document, even with "#page=2" at its end, so its page is
    // 0.
    EXPECT_EQ(tree.engine.get_link_page({{}, "http://example.org/#page=2"}), 0);
}

TEST(PdfEngine, HidesItsFileWhenAskedTo) {
    const platform::Path file = SamplePdf{{SamplePage()}}.save("a.pdf");
    // The list starts with an entry that has no line end. A name simply appended would run into it
    // as "extra.pdfa.pdf".
    const platform::Path list = support::write_file(".hidden", "extra.pdf");
    PDFEngine().open(file);
    EXPECT_EQ(support::read_log(list), "extra.pdf");
    // Opening twice must leave a single entry, so the engine has to look for the name before it
    // adds it.
    PDFEngine(true).open(file);
    PDFEngine(true).open(file);
    EXPECT_EQ(support::read_log(list), "extra.pdf\na.pdf\n");
}

// The stored appearances say 100 where the value says 900, and ticked where the value says off; poppler draws the
// values where the form asks for it.
TEST(PdfEngine, DrawsTheFieldsOfAFormThatAsksForItFromTheirValuesAsPopplerDoes) {
    // With the flag set, the amount must come from the value; without it, from the stored
    // appearance. Text and picture are both checked, as each could be right without the other.
    for (const bool needs_appearances : {true, false}) {
        SCOPED_TRACE(needs_appearances);
        const platform::Path file = support::write_file("form.pdf", support::form_drawn_apart(needs_appearances));
        PDFEngine engine;
        ASSERT_TRUE(engine.open(file));
        const std::u32string text = engine.get_page_text(1, U" ")->text;
        const std::u32string shown = needs_appearances ? U"Pay 900 yuan" : U"Pay 100 yuan";
        const std::u32string hidden = needs_appearances ? U"Pay 100 yuan" : U"Pay 900 yuan";
        EXPECT_NE(text.find(shown), std::u32string::npos);
        EXPECT_EQ(text.find(hidden), std::u32string::npos);

        // A pixel is a point in both.
        const QImage image = engine.render_page(1, 300, 0);
        const auto peer = support::run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", file});
        const QImage expected = QImage::fromData(QByteArray::fromStdString(peer.output));
        // The size has to match before pixels are compared, because different_pixels uses the same
        // coordinates in both images.
        ASSERT_EQ(image.size(), expected.size());
        const QRect field(30, 80, 240, 40);
        // Poppler's drawing of the form with the flag turned shows the other amount. It is the
        // counterexample that the picture has to be at least 40 pixels away from, twice what is
        // tolerated against the right one.
        const auto other =
            support::run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1",
                          support::write_file("other.pdf", support::form_drawn_apart(!needs_appearances))});
        const QImage other_value = QImage::fromData(QByteArray::fromStdString(other.output));
        EXPECT_LE(different_pixels(image, expected, field), 20);
        // "100" and "900" differ enough to tell.
        EXPECT_GE(different_pixels(image, other_value, field), 40);
        const QRect check_box(30, 160, 40, 40);
        EXPECT_EQ(different_pixels(image, expected, check_box), 0);
        // The stored tick makes the centre of the box dark only while the flag is off; drawn from
        // the value "off", the box is empty there.
        EXPECT_EQ(qGray(image.pixel(check_box.center())) < 128, !needs_appearances);
    }
}

// A push button's stored appearance says 100 where its caption says 900. Poppler draws the caption where the form
// asks for it and where the button has no appearance.
TEST(PdfEngine, DrawsTheCaptionOfAPushButtonWherePopplerDoes) {
    // Object 11 with the stored appearance is written in all cases. Without has_appearance the
    // button merely does not refer to it.
    const auto form = [](bool needs_appearances, bool has_appearance) {
        return support::contract(
            {{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]/DR<</Font<</Helv 7 0 R>>>>" +
                     std::string(needs_appearances ? "/NeedAppearances true" : "") + ">>>>"},
             {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R]>>"},
             {4, support::pdf_stream("BT /F 18 Tf 30 250 Td (Amount:) Tj ET")},
             {10,
              "<</Type/Annot/Subtype/Widget/FT/Btn/Ff 65536/T(amount)/DA(/Helv 18 Tf 0 g)/MK<</CA(Pay 900 yuan)>>"
              "/Rect[30 180 270 220]/P 3 0 R/F 4" +
                  std::string(has_appearance ? "/AP<</N 11 0 R>>" : "") + ">>"},
             {11,
              support::pdf_stream("BT /Helv 18 Tf 0 g 2 12 Td (Pay 100 yuan) Tj ET",
                                  "/Type/XObject/Subtype/Form/BBox[0 0 240 40]/Resources<</Font<</Helv 7 0 R>>>>")}});
    };
    const auto drawn_by_poppler = [](const std::string& pdf) {
        const auto peer =
            support::run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", support::write_file("peer.pdf", pdf)});
        return QImage::fromData(QByteArray::fromStdString(peer.output));
    };
    // Nothing is asked of the reader in this form, so poppler shows the stored "100". The loop
    // uses the image as the wrong answer, and the check after it as the right one.
    const QImage stored = drawn_by_poppler(form(false, true));
    // The button's /Rect is 240 by 40 points. Its upper edge at 220 is row 80 counted from the top
    // of a page 300 points high.
    const QRect button(30, 80, 240, 40);
    // The pair missing here, no flag but an appearance, is the one case where the stored drawing
    // counts; it follows after the loop.
    for (const auto& [needs_appearances, has_appearance] : {std::pair{true, true}, {false, false}, {true, false}}) {
        SCOPED_TRACE(std::to_string(needs_appearances) + std::to_string(has_appearance));
        const std::string pdf = form(needs_appearances, has_appearance);
        PDFEngine engine;
        ASSERT_TRUE(engine.open(support::write_file("form.pdf", pdf)));
        const std::u32string text = engine.get_page_text(1, U" ")->text;
        EXPECT_NE(text.find(U"Pay 900 yuan"), std::u32string::npos);
        EXPECT_EQ(text.find(U"Pay 100 yuan"), std::u32string::npos);
        const QImage image = engine.render_page(1, 300, 0);
        const QImage expected = drawn_by_poppler(pdf);
        ASSERT_EQ(image.size(), expected.size());
        // The two renderers centre the caption a pixel or two apart, and smooth it otherwise; the stored appearance
        // differs by some 700 pixels.
        EXPECT_LE(different_pixels(image, expected, button), 100);
        // The gap between at most 100 pixels here and at least 400 there is what tells the two
        // captions apart in spite of different smoothing.
        EXPECT_GE(different_pixels(image, stored, button), 400);
    }
    // Where the form asks nothing, the stored appearance is what every reader draws.
    PDFEngine engine;
    ASSERT_TRUE(engine.open(support::write_file("form.pdf", form(false, true))));
    EXPECT_LE(different_pixels(engine.render_page(1, 300, 0), stored, button), 20);
}

// The stored "on" appearances of a check box and a radio button cover the amount with another; where the form asks
// for it, poppler draws their marks from scratch, over the amount of the page.
TEST(PdfEngine, DrawsTheMarksOfButtonsFromScratchWhereTheFormAsksForIt) {
    const auto form = [](bool needs_appearances) {
        // Both buttons share the rectangle and the appearances. The "on" appearance first paints
        // the whole area white and then writes "100", which hides the amount that the page itself
        // shows there.
        const std::string cover =
            "/AP<</N<</On 11 0 R/Off 12 0 R>>>>/P 3 0 R/F 4/V/On/AS/On/DA(/ZaDb 0 Tf 0 g)/Rect[20 230 280 270]";
        return support::contract(
            {{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R 13 0 R]/DR<</Font<</Helv 7 0 R>>>>" +
                     std::string(needs_appearances ? "/NeedAppearances true" : "") + ">>>>"},
             {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[10 0 R 13 0 R]>>"},
             {4, support::pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET")},
             {10, "<</Type/Annot/Subtype/Widget/FT/Btn/T(agreed)/MK<</CA(4)>>" + cover + ">>"},
             {11, support::pdf_stream("1 g 0 0 260 40 re f BT 0 g /Helv 18 Tf 10 15 Td (Pay 100 yuan) Tj ET",
                                      "/Type/XObject/Subtype/Form/BBox[0 0 260 40]/Resources<</Font<</Helv 7 0 R>>>>")},
             {12, support::pdf_stream("", "/Type/XObject/Subtype/Form/BBox[0 0 260 40]")},
             {13, "<</Type/Annot/Subtype/Widget/FT/Btn/Ff 49152/T(chosen)/MK<</CA(l)>>" + cover + ">>"}});
    };
    const auto drawn_by_poppler = [](const std::string& pdf) {
        const auto peer =
            support::run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", support::write_file("peer.pdf", pdf)});
        return QImage::fromData(QByteArray::fromStdString(peer.output));
    };
    // Columns 62 to 95 and rows 30 to 59 hold only the figures. The rest of the buttons' area is
    // not compared.
    const QRect amount(62, 30, 34, 30);
    for (const bool needs_appearances : {true, false}) {
        SCOPED_TRACE(needs_appearances);
        const std::string pdf = form(needs_appearances);
        PDFEngine engine;
        ASSERT_TRUE(engine.open(support::write_file("form.pdf", pdf)));
        const std::u32string text = engine.get_page_text(1, U" ")->text;
        // Both sides are truth values: the covering text must be absent exactly when the form asks
        // for fresh drawing.
        EXPECT_EQ(text.find(U"Pay 100 yuan") == std::u32string::npos, needs_appearances);
        const QImage image = engine.render_page(1, 300, 0);
        // Where "900" stands on the page, and "100" in the stored appearance.
        EXPECT_LE(different_pixels(image, drawn_by_poppler(pdf), amount), 20);
        EXPECT_GE(different_pixels(image, drawn_by_poppler(form(!needs_appearances)), amount), 40);
    }
}

// A further signer fills an empty signature field, under which an amount takes the field's /DA.
TEST(PdfEngine, TellsWhetherAnUpdateDrawsEarlierAnnotationsOtherwise) {
    using support::Forgery;
    const std::string pdf = support::signed_pdf(support::amount_under_signature_field());
    const std::vector<support::FoundSignature> found = support::Validation(pdf).signatures();
    ASSERT_EQ(found.size(), 1U);
    // The range holds two pairs of offset and length, so the second offset plus the second length
    // is where the signed revision ends: {0, 100, 200, 50} ends at 250. Everything after that is
    // the update. The sum is widened before the addition.
    const int64_t signed_end = int64_t{found[0].range[2]} + found[0].range[3];
    const auto filled = [&](const std::function<std::string(std::string)>& edit) {
        return support::forged(pdf, Forgery{.field = 10, .field_edit = edit});
    };
    const auto replacing = [](std::string part, std::string replacement) {
        // Captures by value, since the returned function is called after the parameters are gone.
        return [=](std::string field) { return support::replaced(field, part, replacement); };
    };
    // Filling the field, and even drawing in its own widget, changes nothing that was there
    // before. A new /DA on the field does: the amount below inherits its font size and colour, so
    // it looks different although its own object is untouched.
    const struct {
        const char* name;
        std::string pdf;
        bool alike;
    } cases[] = {
        {"as signed", pdf, true},
        {"information rewritten", support::info_rewritten(pdf, std::identity()), true},
        {"filled", filled(std::identity()), true},
        {"filled and drawn in its own widget",
         support::forged(pdf,
                         Forgery{.objects = {{31, support::pdf_stream("0 0 1 rg 0 0 150 60 re f",
                                                                      "/Type/XObject/Subtype/Form/BBox[0 0 150 60]")}},
                                 .field = 10,
                                 .field_edit = replacing("/Rect", "/AP<</N 31 0 R>>/Rect")}),
         true},
        {"a larger font handed down", filled(replacing("/Helv 12 Tf", "/Helv 40 Tf")), false},
        {"white handed down", filled(replacing(" 0 g", " 1 g")), false},
        {"the note rewritten", support::updated(pdf, {{{8, "<</Type/Annot/Subtype/Text/Rect[0 0 20 20]>>"}}}), false},
        {"a byte count beyond the file", pdf, false},
    };
    for (const auto& c : cases) {
        // The name of the case selects its end, so renaming that case would turn it into a plain
        // comparison. One byte past the file cannot be the end of a revision, and the answer is
        // false.
        const int64_t end = std::string_view(c.name).starts_with("a byte count") ? int64_t(pdf.size()) + 1 : signed_end;
        EXPECT_EQ(draws_earlier_annotations_alike(to_bytes(c.pdf), end), c.alike) << c.name;
    }

    // One document's drawing serves every signature of it, whatever each one's answer.
    const Bytes rewritten = to_bytes(support::updated(pdf, {{{8, "<</Type/Annot/Subtype/Text/Rect[0 0 20 20]>>"}}}));
    // The questions alternate between true and false on one object, so an answer must not carry
    // over to the next. An end at the full size means nothing was added later, hence true.
    DrawnAnnotations drawn(rewritten);
    EXPECT_TRUE(drawn.are_alike_since(int64_t(rewritten.size())));
    EXPECT_FALSE(drawn.are_alike_since(signed_end));
    EXPECT_TRUE(drawn.are_alike_since(int64_t(rewritten.size())));
    EXPECT_FALSE(drawn.are_alike_since(int64_t(rewritten.size()) + 1));

    // Annotations written into the page's list have no number of their own; some draw nothing at all.
    const std::string direct = support::signed_pdf(support::contract(
        {{3,
          "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[<</Type/Annot/Subtype/Square/Rect[10 10 50 50]>> "
          "<</Type/Annot/Subtype/Circle/Rect[60 10 120 50]>> 8 0 R 10 0 R]>>"},
         {8, "<</Type/Annot/Subtype/Square/Rect[0 0 0 0]>>"},
         {10, "<</Type/Annot/Subtype/Circle/Rect[130 10 160 50]/F 2>>"}}));
    // Signing the signed file again makes the second signature the update. The end of the first
    // one is taken from the once-signed file, whose bytes the second signing has to leave in
    // place.
    const support::FoundSignature first = support::Validation(direct).signatures().at(0);
    EXPECT_TRUE(draws_earlier_annotations_alike(to_bytes(support::signed_pdf(direct)),
                                                int64_t{first.range[2]} + first.range[3]));
}
