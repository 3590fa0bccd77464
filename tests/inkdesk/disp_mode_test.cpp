/*
 * Checks how pages are stacked into one column and how they are rendered in the background. The
 * layout tests compare pixel rectangles with worked-out values, and the display-mode test passes
 * such rectangles back as the area to render. Rendering runs beside the test, so the worker tests
 * wait on a promise, a recorded message or a polled condition before they judge a result.
 */
#include "pdfengine/disp_mode.h"

#include <gmock/gmock.h>

#include <future>

#include "pdfengine/pdf_engine.h"
#include "support/message_recorder.h"
#include "support/sample_pdf.h"
#include "support/wait.h"

using testing::ElementsAre;

namespace {

constexpr PdfPageInfo kA4{595, 842};
constexpr PageSpacing kReading{8, 8};

}  // namespace

TEST(PageLayout, PlacesPagesByFitModeAndRotation) {
    const struct {
        PdfPageInfo page;
        DisplaySetting setting;
        PageSpacing spacing;
        // The margins at the left, top and right stay 8; the spacing gives the gap between pages,
        // then the space below the last. At width 100 a page is 141 high, so with {30, 38} page 3
        // starts at 8 + 2 * (141 + 30) = 350 and the column ends at 491 + 38 = 529. Rotation here
        // is the display's alone: a page's own 90 swaps the sides but leaves it 0.
        PageRect third;
        int width;
        int height;
    } cases[] = {
        {kA4, {FitMode::kActualSize, 0, 0}, kReading, {8, 1708, 603, 2550, 0}, 611, 2558},
        {kA4, {FitMode::kFixedWidth, 100, 0}, {30, 38}, {8, 350, 108, 491, 0}, 116, 529},
        {kA4, {FitMode::kFitWidth, 611, 0}, kReading, {8, 1708, 603, 2550, 0}, 611, 2558},
        {kA4, {FitMode::kFitHeight, 500, 0}, kReading, {8, 992, 350, 1476, 0}, 358, 1484},
        {kA4, {FitMode::kActualSize, 0, 90}, kReading, {8, 1214, 850, 1809, 90}, 858, 1817},
        {{595, 842, 90}, {FitMode::kActualSize, 0, 0}, kReading, {8, 1214, 850, 1809, 0}, 858, 1817},
        {{595, 842, 90}, {FitMode::kActualSize, 0, 90}, kReading, {8, 1708, 603, 2550, 90}, 611, 2558},
        {{}, {FitMode::kFixedWidth, 595, 0}, kReading, {8, 1708, 603, 2550, 0}, 611, 2558},
        {kA4, {FitMode::kFitWidth, 3, 0}, kReading, {8, 26, 9, 27, 0}, 17, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const PageLayout layout({c.page, c.page, c.page}, c.setting, c.spacing);
        EXPECT_EQ(*layout.rect(3), c.third);
        EXPECT_EQ(layout.width(), c.width);
        EXPECT_EQ(layout.height(), c.height);
    }
    // At width 900 each page would be 9e32 pixels high, far beyond int, and the total must still
    // not turn negative.
    EXPECT_GT(PageLayout(std::vector<PdfPageInfo>(5000, {1, 1e30f}), {FitMode::kFixedWidth, 900}, kReading).height(),
              0);
}

TEST(PageLayout, FindsThePagesAtAHeight) {
    const PageLayout layout({kA4, kA4, kA4}, {FitMode::kActualSize}, kReading);
    // A gap counts with the page above it: page 1 ends at 850, yet 857 still finds it. 0 stands
    // for no page.
    for (const auto& [y, page] : {std::pair{-1, 0}, {0, 1}, {857, 1}, {858, 2}, {2558, 3}, {2559, 0}})
        EXPECT_EQ(layout.page_at(y), page) << y;
    // The range excludes its end, so 858, where page 2 starts, does not bring page 2 in.
    EXPECT_THAT(layout.visible_pages(-50, 858), ElementsAre(1));
    EXPECT_THAT(layout.visible_pages(849, 9000), ElementsAre(1, 2, 3));
    EXPECT_THAT(layout.visible_pages(850, 900), ElementsAre(2));
    EXPECT_THAT(PageLayout().visible_pages(0, 100), ElementsAre());
}

TEST(RenderWorker, IsStoppedInTheMiddleOfAPage) {
    std::promise<void> begun;
    RenderWorker worker([&](int, const std::stop_token& stop) {
        // Drawing page 2 as well would set the promise a second time and throw, so this also shows
        // that the stop drops the rest of the request.
        begun.set_value();
        EXPECT_TRUE(support::wait_until([&] { return stop.stop_requested(); }));
    });
    worker.request({1, 2});
    // Leaving the test destroys the worker while page 1 is still being drawn; that destruction has
    // to request the stop the callback waits for.
    begun.get_future().wait();
}

TEST(DisplayMode, RendersTheLatestRequestOnceAndKeepsNothingElse) {
    PDFEngine engine;
    ASSERT_TRUE(engine.open(support::SamplePdf{std::vector<support::SamplePage>(10)}.save("a.pdf")));
    support::MessageRecorder view;
    const auto rendered = [&view](size_t count) {
        std::vector<int> pages;
        for (const platform::Message& message : view.wait_for(count))
            pages.push_back(static_cast<int>(message.wParam));
        return pages;
    };
    CPdfDispModeContinues mode;
    mode.StartWorker(engine);
    mode.SetNotifyTarget(view.handle(), WM_PDFVIEW_RENDERED);
    mode.SetLayout({FitMode::kFixedWidth, 100, 0});
    const auto request = [&mode](int page) { mode.RequestPages(to_qrect(*mode.GetPageRect(page))); };

    // Pausing lets the second request replace the first before anything is drawn. Page 5 then
    // comes first, followed by its neighbours outwards: 6, 4, 7, 3.
    mode.set_paused(true);
    request(1);
    request(5);
    mode.set_paused(false);
    EXPECT_THAT(rendered(5), ElementsAre(5, 6, 4, 7, 3));

    // Page 6 needs 4 to 8; only 8 is new, and 3 falls out of the cache.
    request(6);
    EXPECT_THAT(rendered(6), ElementsAre(5, 6, 4, 7, 3, 8));
    EXPECT_TRUE(mode.lookup_cache(3).isNull());
    EXPECT_EQ(mode.lookup_cache(6).width(), 100);

    mode.SetLayout({FitMode::kFixedWidth, 200, 90});
    EXPECT_TRUE(mode.lookup_cache(6).isNull());
    request(6);
    ASSERT_TRUE(support::wait_until([&] { return !mode.lookup_cache(6).isNull(); }));
    // Turned by 90, the page is 200 wide and 200 * 595 / 842 = 141 high.
    EXPECT_EQ(mode.lookup_cache(6).size(), QSize(200, 141));
}
