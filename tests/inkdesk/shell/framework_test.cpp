/*
 * Checks small parts of the shell without a main frame: how a sign request works out a field's
 * values, how window states and recent files are kept to ten, and how the sidebar switches its
 * pages. The states go through a stored key tree, which one test edits directly to age an entry.
 */
#include <gmock/gmock.h>

#include <QTest>

#include "framework/panes.h"
#include "framework/ui_state.h"
#include "platform/key_tree.h"
#include "recent_files.h"
#include "support/application.h"

namespace {

TEST(SignRequest, AFieldWithoutSettingsFallsBackOnTheOnlyOneOrOnTheDefaults) {
    const AppConfig config{.SigAlpha = 77, .w = 11};
    const SigSetting setting{
        .Name = "张三", .SigAlpha = 60, .SigPos = {.SigLeft = 100, .SigBottom = 50, .SigWidth = 200, .SigHeight = 80}};
    SignRequest request(config);
    request.param.SigSettings = {setting};
    EXPECT_EQ(request.get_sig_name(-1), "张三");

    // A setting that searches all no longer stands in for a field without its own, so the width is
    // the config's 11 and not 200.
    request.param.SigSettings[0].SigPos.bSearchAll = true;
    EXPECT_EQ(request.get_sig_width(0), 11);

    // Index 1 has 100 + 200 = 300 as its right and 50 + 80 = 130 as its top. Index 2 is past the
    // end and takes the config's alpha.
    request.sign_fields = {SigSetting(), setting};
    EXPECT_EQ(request.get_sig_crect(1), (FieldRect{100, 50, 300, 130}));
    EXPECT_EQ(request.get_sig_pdf_rect(1).t, 130);
    EXPECT_EQ(request.get_sig_alpha(2), 77);
    EXPECT_EQ(request.get_sig_crect(-1), FieldRect{});
    EXPECT_EQ(request.get_sig_crect(0).right, 0) << "two unset numbers wrap round";
}

TEST(UiState, TheEleventhFileTakesTheSlotThatWasWrittenLongestAgo) {
    for (uint32_t i = 0; i < 10; ++i)
        UiState::Save("/file" + std::to_string(i), {i, -1, 300});
    // Makes file4 the oldest by its t, although files 0 to 3 were saved before it.
    ASSERT_TRUE(platform::key_tree::set(R"(software\inkdesk\uistate\file4)", {{"t", 1u}}));
    UiState::Save("/eleventh", {11, 2, 0});

    EXPECT_EQ(UiState::FindKeyForFile("/eleventh"), R"(software\inkdesk\uistate\file4)");
    EXPECT_EQ(UiState::Load("/file9"), (PdfUiState{9, -1, 300}));
    EXPECT_FALSE(UiState::Load("/file4"));
}

TEST(RecentFiles, AreTheLastTenWithoutRepeats) {
    // The second d moves to the front instead of taking another place; a and b have dropped out.
    for (const char name : std::string("abcdefghijkld"))
        add_recent_file({name});
    EXPECT_THAT(recent_files(), testing::ElementsAre("d", "l", "k", "j", "i", "h", "g", "f", "e", "c"));
}

TEST(Sidebar, ShowsOnlyThePageOfTheCurrentTab) {
    const support::Application application;
    CSidebarView sidebar;
    sidebar.resize(230, 600);
    sidebar.show();
    QWidget first(&sidebar);
    QWidget second(&sidebar);
    QWidget stranger;
    EXPECT_EQ(sidebar.AddItem(&first, "目录", ViewKind::kSidePage), 0);
    // A widget that is no child of the sidebar is turned away and uses up no index.
    EXPECT_EQ(sidebar.AddItem(&stranger, "", ViewKind::kSidePage), -1);
    EXPECT_EQ(sidebar.AddItem(&second, "0123456789abcdefgh", ViewKind::kSidePage), 1);
    EXPECT_EQ(sidebar.items()[0].caption, "目\n录");
    // Of 18 characters the caption keeps the first 16.
    EXPECT_TRUE(sidebar.items()[1].caption.endsWith("e\nf"));
    sidebar.SelectItem(2);
    EXPECT_TRUE(second.isVisible() && !first.isVisible());

    int clicked = -1;
    sidebar.on_tab_clicked = [&](int index) { clicked = index; };
    QTest::mouseClick(&sidebar, Qt::LeftButton, {}, sidebar.tab_rect(0).center());
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(first.isVisible() && !second.isVisible());
    // The tabs take 32 of the 230 pixels.
    EXPECT_EQ(first.geometry(), QRect(32, 0, 198, 600));
}

}  // namespace
