#include <gmock/gmock.h>

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <cmath>

#include "common/sign_input.h"
#include "docview/vview_pdf_container.h"
#include "docview/vview_pdf_ctx.h"
#include "docview/vview_pdf_page_thumb.h"
#include "framework/panes.h"
#include "pdfengine/pdf_engine.h"
#include "platform/text.h"
#include "support/application.h"
#include "support/sample_pdf.h"
#include "support/wait.h"
#include "ui/image.h"

using namespace std::chrono_literals;
using support::SamplePage;
using support::SamplePdf;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const SamplePdf kThreePages{std::vector<SamplePage>(3)};

// Keeps the latest menu and the set of buttons shown as pressed. The set is ordered by command
// number, so expected lists follow that order and not the order of the clicks.
struct Frame final : MHQMainFrame {
    Frame() { shared.main_window = port.handle(); }
    ReaderContext& context() override { return shared; }
    void ForwardToPdfBar(const std::vector<Command>& items, QPoint) override { menu = items; }
    void post_signed_document(const platform::Path&, const platform::Path&) override {}
    void post_close() override {}

    ReaderContext shared;
    std::vector<Command> menu;
    std::set<uint64_t> pressed;
    // Declared last, so it is built after and destroyed before the set its callback changes. A
    // check message with a nonzero lParam presses the button in wParam; anything else releases it.
    ui::WidgetPort port{nullptr, [this](const platform::Message& message) {
                            if (message.number == WM_FRAME_UICHECK && message.lParam)
                                pressed.insert(message.wParam);
                            else
                                pressed.erase(message.wParam);
                            return 0;
                        }};
};

struct Document final : MHQDocument {
    using MHQDocument::MHQDocument;
    bool Open(const std::string& path) override {
        SetPath(path);
        return engine.open(path);
    }
    DocType GetDocType() const override { return DocType::kPdf; }
    // Link requests stop here and are copied, so a test can read them after the sender's link is
    // gone; every other command goes on to the views.
    void OnCommand(int command, intptr_t a, intptr_t b) override {
        if (command == kUpdateFollowLink)
            followed.push_back(*reinterpret_cast<const PdfLink*>(a));
        else
            UpdateAllViews(command, a, b);
    }

    PDFEngine engine;
    std::vector<PdfLink> followed;
};

// Logs each call as a short text, so a test can compare both the order and the arguments.
struct Signing final : IPageSigning {
    std::vector<SignatureMark> signatures() const override { return marks; }
    void verify_document(const std::string&, const std::string&) override {}
    void verify_document_command() override { calls.push_back("verify all"); }
    void verify_sig_at(int index) override { calls.push_back("verify " + std::to_string(index)); }
    void view_cert(int index) override { calls.push_back("certificate " + std::to_string(index)); }
    void sign_from_page(int index) override {
        calls.push_back("field " + std::to_string(index));
        // The action is taken out before it runs, so a nested call to this method cannot start it
        // again.
        if (const auto action = std::exchange(while_signing, nullptr))
            action();
    }
    void sign_from_toolbar(bool handwritten) override { calls.push_back(handwritten ? "by hand" : "with key"); }
    void place_signature(int page, PagePoint at, bool handwritten) override {
        // Page coordinates are rounded because a click passes through whole pixels and rarely maps
        // back to an exact point.
        calls.push_back(
            platform::formatted("place %d %ld %ld %d", page, std::lround(at.x), std::lround(at.y), handwritten));
    }
    void cancel_signing() override { calls.push_back("cancel"); }

    std::vector<SignatureMark> marks;
    std::vector<std::string> calls;
    std::function<void()> while_signing;
};

/// One tab, put together as the reader does it.
class PageView : public testing::Test {
protected:
    AppConfig& config() { return m_frame.shared.config; }

    // Call this before opening, which copies the settings into the request. The field covers 100
    // to 220 across and 200 to 260 up the page, so its centre is (160, 230).
    void add_field(int page) {
        m_settings.push_back(
            {.SigPos = {.SignPage = page, .SigLeft = 100, .SigBottom = 200, .SigWidth = 120, .SigHeight = 60}});
    }

    void open(const SamplePdf& pdf, QSize size = {1000, 700}) {
        // The old tab goes first because its views refer to the document replaced on the next
        // line. Its destruction is also the point at which a reopened file's view state has to
        // have been kept.
        m_tab.reset();
        m_document = std::make_unique<Document>(std::make_shared<SignRequest>(config()));
        m_document->request().param.SigSettings = m_settings;
        // A document without pages is expected to fail to open, and the tab is still built around
        // it.
        ASSERT_EQ(m_document->Open(pdf.save("a.pdf")), !pdf.pages.empty());
        PDFEngine& engine = m_document->engine;
        m_tab = std::make_unique<VViewPdfContainer>(*m_document, engine, m_frame, nullptr);
        m_view = new VViewPdfCtx(*m_document, engine, m_frame, m_tab->GetChildView(ViewKind::kContent), m_clock);
        m_tab->AddChildView(ViewKind::kContent, *m_view);
        if (QWidget* sidebar = m_tab->GetChildView(ViewKind::kSidePage)) {
            m_thumbs = new VViewPdfPageThumb(*m_document, engine, m_frame, sidebar);
            m_tab->AddChildView(ViewKind::kSidePage, *m_thumbs);
        }
        auto signing = std::make_unique<Signing>();
        // The view takes ownership; this plain pointer stays usable only as long as that view
        // lives.
        m_signing = signing.get();
        m_view->set_signing(std::move(signing));
        m_tab->resize(size);
        m_tab->show();
        m_tab->Activate();
        // Comes after showing and activating, since jumping to a field depends on the real
        // viewport size.
        m_view->init_sign_fields();
        settle();
    }

    static void settle() {
        // Handling one event can post another, such as a resize that leads to a new layout, so a
        // single pass may not be enough.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    void run(std::initializer_list<int> commands) {
        // All commands are sent before events are processed, so they follow each other without a
        // repaint in between.
        for (const int command : commands)
            m_document->OnCommand(kUpdateCommand, command, 0);
        settle();
    }

    PageRect page(int number) const { return m_view->display().GetPageRect(number).value(); }
    int scroll_y() const { return m_view->scroll_offset().y(); }

    /// Where a point of a page is in the viewport.
    QPoint at(int number, double x, double y) const {
        return m_view->to_client(m_view->display().page_transform(number)->matrix().map(QPointF(x, y)).toPoint());
    }
    // Tries to centre the point, then maps it again: the view has moved, and near either end of
    // the document it cannot scroll the full way.
    QPoint scrolled_to(int number, double x, double y) {
        m_view->scroll_to(m_view->scroll_offset() + at(number, x, y) - m_view->viewport()->rect().center());
        return at(number, x, y);
    }

    void click(QPoint point, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(m_view->viewport(), button, {}, point);
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(m_view->viewport(), to);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, to);
    }

    /// What is painted in a colour, in layout space.
    QRect painted(QColor colour) const {
        // Only the visible part is grabbed and only exact colour matches count, so scroll the
        // object into view first. The result is the bounding box of all matches, null if there are
        // none.
        const QImage image = m_view->viewport()->grab().toImage();
        QRect area;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour.rgb())
                    area |= QRect(m_view->to_layout({x, y}), QSize(1, 1));
        return area;
    }

    bool rendered(const PageColumnView& view, int number) const {
        // Events have to keep running during the wait, because finished pages are announced by
        // message.
        return m_application.run_until([&] { return !view.display().lookup_cache(number).isNull(); });
    }

    int pane_width() const { return m_tab->findChild<QSplitter*>()->sizes().front(); }

    // Members are destroyed in reverse order: the tab before its document, both before the frame,
    // and the application after all widgets.
    support::Application m_application;
    support::ManualClock m_clock;
    Frame m_frame;
    std::vector<SigSetting> m_settings;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<VViewPdfContainer> m_tab;
    VViewPdfCtx* m_view = nullptr;
    VViewPdfPageThumb* m_thumbs = nullptr;
    Signing* m_signing = nullptr;
};

}  // namespace

TEST(ViewZoom, StepsAndPresets) {
    // A step changes the width by a quarter up, 416 to 520, or a fifth down, 500 to 400. Stepping
    // up adds at most 200 and ends at 4000; stepping down ends at 20. Presets scale the page width
    // of 595.2 and are not held to 4000: 8 * 595.2 gives 4761.
    const struct {
        Command command;
        int layout_width;
        int size;
    } cases[] = {{kCmdZoomIn, 416, 520}, {kCmdZoomIn, 3600, 3800}, {kCmdZoomIn, 3900, 4000}, {kCmdZoomOut, 500, 400},
                 {kCmdZoomOut, 24, 20},  {kCmdZoom12_5, 1, 74},    {kCmdZoom800, 1, 4761}};
    for (const auto& c : cases)
        EXPECT_EQ(setting_after(c.command, {{.rotation = 90}, c.layout_width, 595.2f}),
                  (DisplaySetting{FitMode::kFixedWidth, c.size, 90}));
}

TEST_F(PageView, OpensAtTheConfiguredZoomOnItsFirstSignField) {
    config().DocDisplayPos = true;
    add_field(2);
    open(kThreePages);
    // The width is 595 * 1.5 = 892, the fraction dropped, and the height follows as 1262.
    EXPECT_EQ(page(1), (PageRect{8, 8, 900, 1270}));
    // Page 2 starts at 1278 and the field's lower edge lies 642 points below its top, at about
    // 1278 + 962 = 2240. The view scrolls until that edge meets the bottom of the window.
    EXPECT_EQ(scroll_y() + m_view->viewport()->height(), 2240);

    m_view->scroll_to({0, 2000});
    // The frame reaches one pixel outside the field on each side, which is why the view was
    // scrolled on from the spot where the lower edge touched the window.
    EXPECT_EQ(painted(Qt::red), QRect(157, 2150, 180, 90).adjusted(-1, -1, 1, 1));
    config().UIStyle = 1;
    EXPECT_TRUE(painted(Qt::red).isNull());
    // In this style the red frame is gone but the inside of the field is still painted.
    EXPECT_NE(m_view->viewport()->grab().toImage().pixel(at(2, 110, 250)), qRgb(255, 255, 255));
}

TEST_F(PageView, KeepsItsSpotAndItsFitModeThroughChanges) {
    open(kThreePages);
    m_view->scroll_to({0, page(2).top});
    run({kCmdZoom200});
    EXPECT_NEAR(scroll_y(), page(2).top, 8);
    m_tab->resize(800, 600);
    settle();
    // A fixed zoom ignores the window size: 200 % stays 2 * 595 = 1190.
    EXPECT_EQ(page(1).width(), 1190);

    run({kCmdFitWidth, kCmdRotateCounterClockwise});
    m_tab->resize(900, 500);
    settle();
    // Fit modes are applied again on each resize and survive rotation; 16 is the margin of 8 on
    // both sides.
    EXPECT_EQ(page(1).width(), m_view->viewport()->width() - 16);
    EXPECT_EQ(page(1).rotation, 270);

    run({kCmdRotateClockwise, kCmdFitHeight});
    m_tab->resize(900, 400);
    settle();
    EXPECT_EQ(page(1).height(), 400 - 16);

    // A configured zoom of 0 opens the document fitted to the width.
    config().Zoom = 0;
    open(kThreePages);
    EXPECT_EQ(page(1).width(), m_view->viewport()->width() - 16);
}

TEST_F(PageView, TurnsPagesOneByOneWithTheThumbnailsFollowing) {
    open({std::vector<SamplePage>(30), {{"start", 1}}});
    // Going back from page 1 does nothing, so the next command leads to page 2.
    run({kCmdZoom25, kCmdPreviousPage, kCmdNextPage});
    QTest::keyClick(m_view, Qt::Key_PageDown);
    EXPECT_EQ(scroll_y(), page(3).top);
    QTest::keyClick(m_view, Qt::Key_PageUp);
    EXPECT_EQ(scroll_y(), page(2).top);
    // A page turned to stays the current one, although at 25 % pages are only 217 pixels apart and
    // the middle of the window already lies on page 3.
    EXPECT_EQ(m_thumbs->selected_page(), 2);

    // After free scrolling the page at the middle of the window counts; this puts the middle 50
    // pixels into page 20.
    m_view->scroll_to({0, page(20).top + 50 - m_view->viewport()->height() / 2});
    EXPECT_EQ(m_thumbs->selected_page(), 20);
    EXPECT_TRUE(rendered(*m_thumbs, 20));

    const QRect thumbnail = to_qrect(*m_thumbs->display().GetPageRect(21));
    QTest::mouseClick(m_thumbs->viewport(), Qt::LeftButton, {},
                      m_thumbs->to_client(thumbnail.bottomLeft() + QPoint(9, 9)));
    EXPECT_EQ(m_thumbs->selected_page(), 20);
    QTest::mouseClick(m_thumbs->viewport(), Qt::LeftButton, {}, m_thumbs->to_client(thumbnail.topLeft()));
    EXPECT_EQ(m_thumbs->selected_page(), 21);
    EXPECT_EQ(scroll_y(), page(21).top);
}

TEST_F(PageView, ScrollsByItselfAtAChosenSpeed) {
    AutoScroller speed([](int) {});
    std::vector<std::pair<int, int>> speeds;
    for (const bool faster : {true, true, true, false, false}) {
        faster ? speed.faster() : speed.slower();
        speeds.emplace_back(speed.interval_ms(), speed.step());
    }
    // Going faster first halves the interval down to 50 ms and only then enlarges the step; going
    // slower undoes this in reverse order.
    EXPECT_EQ(speeds, (decltype(speeds){{100, 1}, {50, 1}, {50, 2}, {50, 1}, {100, 1}}));

    open(kThreePages);
    // Asking for more speed also starts the scrolling when it is off, and the next plain scroll
    // command stops it.
    run({kCmdAutoScrollFaster});
    EXPECT_THAT(m_frame.pressed, ElementsAre(kCmdPanMode, kCmdAutoScroll));
    EXPECT_TRUE(m_application.run_until([&] { return scroll_y() > 1; }));
    run({kCmdAutoScroll, kCmdSelectMode});
    EXPECT_THAT(m_frame.pressed, ElementsAre(kCmdSelectMode));
}

TEST_F(PageView, ClicksMeetFieldsAndSignaturesWhereTheyArePaintedAtEveryRotation) {
    add_field(2);
    open({{SamplePage(), SamplePage().crop({50, 70, 400, 600}).rotate(90), SamplePage().rotate(270)}});
    // The first mark only takes up index 0, so "verify 1" proves that the mark on page 3 was hit
    // and not simply the first in the list.
    m_signing->marks = {{1, {0, 0, 9, 9}, true}, {3, {300, 400, 420, 460}, false}};
    for (int turns = 0; turns < 4; ++turns) {
        run({kCmdRotateClockwise});
        scrolled_to(2, 130, 260);
        // Click positions come from the painted pixels, not from the page transform, so painting
        // and hit testing are checked against each other. The second click, 3 pixels outside the
        // frame, must add no call.
        const QRect field = painted(Qt::red);
        click(m_view->to_client(field.topLeft() + QPoint(3, 3)));
        click(m_view->to_client(field.bottomRight() + QPoint(3, 3)));
        scrolled_to(3, 360, 430);
        click(m_view->to_client(painted(Qt::black).center()));
        EXPECT_THAT(std::exchange(m_signing->calls, {}), ElementsAre("field 0", "verify 1")) << turns;
    }
}

TEST_F(PageView, SignsAFieldOnlyForARealClickAndOnlyOnceAtATime) {
    add_field(1);
    open(kThreePages);
    const QPoint field = scrolled_to(1, 160, 230);
    const int before = scroll_y();
    drag(field, field - QPoint(0, 40));
    // Dragging up by 40 pixels moves the content along and must not count as a click, though it
    // began on the field.
    EXPECT_EQ(scroll_y(), before + 40);
    EXPECT_THAT(m_signing->calls, IsEmpty());

    // Clicks the field again while the first signing is still running; that second click has to be
    // ignored.
    m_signing->while_signing = [&] { click(at(1, 160, 230)); };
    click(at(1, 160, 230));
    EXPECT_THAT(m_signing->calls, ElementsAre("field 0"));
}

TEST_F(PageView, PenScrollsAndTapsWithoutBouncing) {
    add_field(1);
    open(kThreePages);
    m_document->request().param.ScrollRange = 500;
    for (const int kind : {kPenScrollUp, kPenScrollDown, kPenScrollDown, kPenScrollUp})
        m_document->OnCommand(kUpdatePenInput, kind, 0);
    // The first step up is stopped at 0; two down and one up then leave 500.
    EXPECT_EQ(scroll_y(), 500);

    const auto taps_after = [&](std::chrono::milliseconds pause) {
        m_clock.sleep_for(pause);
        const QPoint screen = m_view->viewport()->mapToGlobal(at(1, 160, 230));
        m_document->OnCommand(kUpdatePenInput, kPenTap, pack_position(screen.x(), screen.y()));
        settle();
        return m_signing->calls.size();
    };
    EXPECT_EQ(taps_after(0ms), 1);
    // A tap counts only when more than 1000 ms have passed since the last accepted one. The
    // ignored tap at 1000 ms does not restart that time, so the one at 1001 ms is accepted.
    EXPECT_EQ(taps_after(1000ms), 1);
    EXPECT_EQ(taps_after(1ms), 2);
    // The field now lies above the viewport, so the tap's screen position falls outside the window
    // even though it matches the field.
    m_view->scroll_to({0, 1000});
    EXPECT_EQ(taps_after(1h), 2) << "the field is above the window";
}

TEST_F(PageView, PlacesAStampOnAPageButNotBesideIt) {
    std::vector<std::string> messages;
    m_frame.shared.messages.set_dialog([&](const std::string& text, MSG_LEVEL) {
        messages.push_back(text);
        return 0;
    });
    // At 100 % the page is 595 wide, so x = 650 below is beside it.
    config().Zoom = 1;
    open(kThreePages);
    EXPECT_FALSE(m_view->mouse_modes().EnterStampMode(MouseMode::kPlaceHandwriting, "no picture"));
    EXPECT_THAT(messages, ElementsAre("创建图章光标失败！"));

    QImage stamp(40, 20, QImage::Format_RGB32);
    stamp.fill(Qt::red);
    run({kCmdSignWithKey});
    ASSERT_TRUE(m_view->mouse_modes().EnterStampMode(MouseMode::kPlaceKeySignature,
                                                     ui::encode_image(stamp, ui::ImageFormat::kGif)));
    // The hot spot is the middle of the 40 by 20 picture, so the stamp is centred on the click.
    EXPECT_EQ(m_view->viewport()->cursor().hotSpot(), QPoint(20, 10));
    EXPECT_THAT(m_frame.pressed, ElementsAre(kCmdSignWithKey));
    click(at(1, 650, 500));
    click(at(1, 300, 500));
    click(at(1, 300, 500));
    QTest::keyClick(m_view, Qt::Key_Escape);
    // The click beside the page leaves the mode on, the second click on the page places nothing
    // more, and Escape still cancels.
    EXPECT_THAT(m_signing->calls, ElementsAre("with key", "place 1 300 500 0", "cancel"));
    EXPECT_THAT(m_frame.pressed, ElementsAre(kCmdPanMode));
}

TEST_F(PageView, OffersTheMenuOfWhatIsUnderThePointer) {
    open(kThreePages);
    // The first mark covers all of page 2 and must not be found on page 1; it also makes the
    // wanted mark index 1.
    m_signing->marks = {{2, {0, 0, 595, 842}, true}, {1, {100, 700, 200, 750}, true}};
    click(at(1, 50, 720), Qt::RightButton);
    EXPECT_THAT(m_frame.menu, ElementsAre(kCmdPreviousPage, kCmdNextPage));
    // The last right click met no signature, so this command must reach nobody; the call list
    // below would show it.
    run({kCmdVerifySignature});
    click(at(1, 150, 720), Qt::RightButton);
    EXPECT_THAT(std::exchange(m_frame.menu, {}), ElementsAre(kCmdVerifySignature, kCmdViewCertificate));
    // The signature under the last right click is remembered for the commands that follow it.
    run({kCmdVerifySignature, kCmdViewCertificate, kCmdVerifyDocument});
    EXPECT_THAT(m_signing->calls, ElementsAre("verify 1", "certificate 1", "verify all"));

    config().HidePopMenu = true;
    click(at(1, 150, 720), Qt::RightButton);
    EXPECT_THAT(m_frame.menu, IsEmpty());
}

TEST_F(PageView, FollowsLinks) {
    open({{SamplePage().link_to_page({100, 700, 200, 750}, 2), SamplePage()}});
    ASSERT_TRUE(rendered(*m_view, 1));
    // Ten points left of the link, so only the second click may be followed.
    click(at(1, 90, 720));
    click(at(1, 150, 720));
    ASSERT_EQ(m_document->followed.size(), 1);
    EXPECT_EQ(m_document->engine.get_link_page(m_document->followed[0]), 2);
}

TEST_F(PageView, SelectsAndCopiesTextOverLinesAndPages) {
    config().WebSearch = "https://example.org/s?wd=%s";
    open({{SamplePage(595, 200).text(100, 100, "甲方 签名").text(100, 60, "second line"),
           SamplePage(595, 200).text(100, 150, "乙方盖章")}});
    const auto copied = [&] {
        run({kCmdCopy});
        return QGuiApplication::clipboard()->text().toStdString();
    };
    run({kCmdSelectMode});
    // At 12 points 甲 covers 100 to 112, so the drag starts exactly at 方.
    drag(at(1, 112, 104), at(1, 142, 104));
    EXPECT_EQ(copied(), "方 签");
    run({kCmdSearchWeb});
    // The selection is percent-encoded from its GBK bytes: 方 is b7 bd and 签 is c7 a9.
    EXPECT_EQ(m_document->followed.at(0).destination, "https://example.org/s?wd=%b7%bd%20%c7%a9");
    click(at(1, 120, 104), Qt::RightButton);
    EXPECT_THAT(m_frame.menu, ElementsAre(kCmdCopy));

    const QPoint upper = at(1, 130, 104);
    const QPoint lower = at(2, 124, 154);
    for (const auto& [from, to] : {std::pair(upper, lower), {lower, upper}}) {
        // Cleared for each direction, so text left by the first drag cannot pass for the result of
        // the second.
        QGuiApplication::clipboard()->clear();
        drag(from, to);
        EXPECT_EQ(copied(), "签名\nsecond line\n乙方");
    }
    TextSelection selection(m_view->display());
    selection.begin(m_view->to_layout(upper));
    selection.extend_to(m_view->to_layout(lower));
    // One highlight for each line touched: two on page 1 and one on page 2.
    EXPECT_EQ(selection.highlights().size(), 3);

    QGuiApplication::clipboard()->setText("untouched");
    // Zooming drops the selection, and copying without one leaves the clipboard alone.
    run({kCmdZoomIn});
    EXPECT_EQ(copied(), "untouched");

    ASSERT_TRUE(rendered(*m_view, 1) && rendered(*m_view, 2));
    // The picture copied has to be that of the page under the pointer, here page 1.
    QCursor::setPos(m_view->viewport()->mapToGlobal(at(1, 100, 100)));
    run({kCmdCopyPagePicture});
    EXPECT_EQ(QGuiApplication::clipboard()->image(), m_view->display().lookup_cache(1));
}

TEST_F(PageView, TextModeStepsThroughThePages) {
    open({{SamplePage().text(9, 9, "<b>one"), SamplePage().text(9, 9, "第二页")}});
    run({kCmdTextMode});
    const auto* dialog = m_view->findChild<QDialog*>();
    const auto buttons = dialog->findChildren<QPushButton*>();
    const auto state = [&] {
        return std::tuple(dialog->findChild<QLabel*>()->text().toStdString(),
                          dialog->findChild<QPlainTextEdit*>()->toPlainText().toStdString(), buttons[0]->isEnabled(),
                          buttons[1]->isEnabled());
    };
    // The text appears as it stands, tags included; buttons[0] steps back and buttons[1] forward,
    // each disabled at its end.
    EXPECT_EQ(state(), std::tuple("第1页", "<b>one\n", false, true));
    buttons[1]->click();
    EXPECT_EQ(state(), std::tuple("第2页", "第二页\n", true, false));
}

TEST_F(PageView, ComesBackAsItWasLeft) {
    const SamplePdf pdf{std::vector<SamplePage>(10), {{"start", 1}}};
    open(pdf);
    EXPECT_EQ(pane_width(), 230);
    m_tab->findChild<QSplitter*>()->setSizes({300, 1000 - 300 - m_tab->findChild<QSplitter*>()->handleWidth()});
    // Page 6 starts at 8 + 5 * 1270 = 6358, so this spot lies in the gap above it. Reopening has
    // to restore the exact offset, not the nearest page.
    m_view->scroll_to({0, 6355});
    open(pdf, {800, 500});
    EXPECT_EQ(pane_width(), 300);
    EXPECT_EQ(scroll_y(), 6355);
    EXPECT_EQ(m_thumbs->selected_page(), 6);

    run({kCmdTogglePane});
    // Folded, the pane keeps 32 pixels for its tabs and remembers its width for the next toggle.
    EXPECT_EQ(pane_width(), 32);
    run({kCmdTogglePane});
    EXPECT_EQ(pane_width(), 300);
    run({kCmdTogglePane});
    open(pdf);
    EXPECT_EQ(pane_width(), 32);
    auto* sidebar = static_cast<CSidebarView*>(m_tab->GetChildView(ViewKind::kSidePage));
    QTest::mouseClick(sidebar, Qt::LeftButton, {}, sidebar->tab_rect(0).center());
    // A pane that was reopened folded unfolds to the default 230, not to the earlier 300.
    EXPECT_EQ(pane_width(), 230);

    config().HideLeftPane = true;
    open(pdf);
    // With the pane hidden by the configuration, toggling must not bring it back, so the page view
    // has the full 1000.
    run({kCmdTogglePane});
    EXPECT_EQ(m_view->width(), 1000);
    EXPECT_EQ(m_tab->GetUiState(), (PdfUiState{500'078, -1, 0}));
}

TEST_F(PageView, TakesEveryCommandWithoutPages) {
    open({});
    EXPECT_EQ(pane_width(), 32) << "there is no outline";
    // Runs through every number between the two commands, so one added between them is tested
    // without a change here.
    for (int command = kCmdRotateClockwise; command <= kCmdCopyPagePicture; ++command)
        run({command});
    drag({100, 100}, {200, 200});
    EXPECT_EQ(m_view->current_page(), 0);
}
