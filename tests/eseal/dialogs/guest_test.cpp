#include <gmock/gmock.h>

#include <QWidget>

#include "eseal/seal_options.h"
#include "support/application.h"
#include "support/display.h"
#include "support/scripted_seal_ui.h"
#include "support/seals.h"

namespace {

platform::Command host_command(const std::string& function, const std::string& owner_window = "0") {
    return {.arguments = {support::sim_folder() / "plain_host", support::built_program_folder() / "libStampCore2.so",
                          function, owner_window}};
}

}  // namespace

TEST(PlainHost, AnAddressIsTypedTestedAndStoredAboveTheHostsWindow) {
    const support::Display display;
    const support::Application application;
    QWidget document;
    document.setGeometry(500, 500, 700, 400);
    document.show();
    ASSERT_TRUE(application.run_until([&] { return document.isActiveWindow(); }));
    support::SealServer server;
    const std::string stem = server.url().substr(0, server.url().find("/services"));

    const std::string owner = std::to_string(document.winId());
    support::Child host(host_command("DoOptionsWS", owner));
    const std::string dialog = display.wait_for_window("^签章配置选项$");
    host.wait_for_line("alive");
    const support::ScreenRect place = display.geometry(dialog);
    EXPECT_TRUE(document.geometry().contains(QRect(place.x, place.y, place.width, place.height)));
    const std::string hint =
        support::run({"xprop", "-id", dialog, "-f", "WM_TRANSIENT_FOR", "32c", " $0", "WM_TRANSIENT_FOR"}).output;
    EXPECT_THAT(hint, testing::EndsWith(" " + owner));

    display.press(dialog, "Right");
    display.press(dialog, "Tab");
    display.type(dialog, stem.substr(std::string_view("http://").size()));
    display.press(dialog, "alt+s");
    display.press(display.wait_for_window("^VEMO电子签章$"), "Return");
    ASSERT_TRUE(support::wait_until([&] { return !display.find_window("^VEMO电子签章$"); }));
    display.press(dialog, "alt+o");

    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_EQ(host.output(), "blocked\nalive\nfree\nend code 1, locale C\n");
    EXPECT_THAT(server.take_calls(), testing::ElementsAre("HelloWorld name=helllo"));
    support::ScriptedSealUi ui;
    eseal::SealOptions options;
    EXPECT_EQ(CallReadOptions(ui, options), 1);
    EXPECT_EQ(options.sWSURL, stem + "/services/KptrWS?wsdl");
    EXPECT_EQ(options.bUseWSURLDefault, 0);
}

TEST(PlainHost, LivesOnWithoutAWorkingDisplay) {
    for (const char* display : {"", "/nowhere:0"}) {
        platform::Command command = host_command("DoOptions");
        command.environment["DISPLAY"] = display;
        support::Child host(command);
        EXPECT_EQ(host.wait(), 0) << host.errors();
        EXPECT_EQ(host.output(), "end code -1, locale C\n");
    }
}
