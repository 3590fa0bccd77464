// The seal's own menu comes on the first right click on the seal, whether its sheet is protected or not.

#include <gmock/gmock.h>

#include "calc_windows.h"
#include "platform/key_tree.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

using platform::Path;
using support::SealLog;
using testing::HasSubstr;
using namespace calc_windows;

}  // namespace

// On a sheet that is not protected, the spreadsheet selects the cell under the pointer on the way down and would open
// its menu for the cell.
TEST(CalcSealMenu, TheFirstRightClickOnASealOfASheetNotProtectedOpensItsMenu) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc("vemo.seal.GridSealer");
    Path workbook = calc.sample("右键", "ods", support::source_folder() / "tests/eseal/calc/workbook.fods");
    calc.open(workbook);
    calc.call("AddESeal");
    support::seal_with_pin(calc, log, 0);
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());

    const std::string window = calc.open_window(workbook);
    log.wait_for(support::kReport);
    calc.dismiss_report();
    const support::ScreenRect frame = calc.display.geometry(window);
    const auto before = seal_windows();
    // A cell away from the seal is chosen first, as a user at work has one.
    support::run({"xdotool", "mousemove", std::to_string(frame.x + 400), std::to_string(frame.y + 300), "click", "1"});
    calc.press_and_settle({});
    // Where the seal's picture is transparent, inside its circle.
    support::run({"xdotool", "mousemove", std::to_string(frame.x + 52), std::to_string(frame.y + 176), "click", "3"});
    const bool menu = support::wait_until([&] { return seal_windows().size() > before.size(); });
    calc.display.screenshot(shot("first-right-click-unprotected"));
    ASSERT_TRUE(menu) << "no menu of the seal";
    support::run({"xdotool", "key", "Down", "Down", "Return"});  // 验证签章...
    EXPECT_THAT(log.wait_for("验证原文：", 1), HasSubstr("\tName:"));
    calc.dismiss_report();
    EXPECT_TRUE(calc.quit());
}
