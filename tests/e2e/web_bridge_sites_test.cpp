// Two listed sites in one browser: each page gets the results of its own signings and no other's.

#include "web_bridge_fixture.h"

namespace {

using namespace web_bridge;

class TwoSites : public WebBridge {
protected:
    TwoSites() {
        m_reader.configure("ScriptDevice", "7");
        EXPECT_EQ(page.make(), "made");
        EXPECT_EQ(other.make(), "made");
    }

    /// The page starts the signing of a contract of its own, with a field on its first page.
    static void start_signing(Page& at, const std::string& doc_id, const std::string& name) {
        at.call("set_doc_id('" + doc_id + "')");
        at.call("set_input_pdf(" + js(base64(contract(name).native())) + ", 1)");
        ASSERT_EQ(at.call("set_sign_pos(" + field_at(1, 200, 400, 100) + ")"), 0);
        at.call("pop_and_close(4)");
        ASSERT_EQ(at.call("start_sign()"), 0);
    }

    const support::Display display;
    const support::VerificationServer server;
    const PageServer other_site{{}};
    BridgeHost host{m_reader.folder(), {m_site.origin(), other_site.origin()}};
    Browser other_browser;
    Page page{m_browser, m_site, host.address()};
    Page other{other_browser, other_site, host.address()};
};

TEST_F(TwoSites, APageOfAnotherSiteNeverGetsTheResultOfThisOnesSigning) {
    // This page looks for its result itself, so that the result lies there for everyone to try.
    page.call("need_sign_image(1)");
    page.call("set_who_find_result(0)");
    start_signing(page, "D1", "合同.pdf");
    sign_in_reader(display);
    ASSERT_TRUE(support::wait_until([] { return !running_reader(); }));
    ASSERT_TRUE(platform::file_exists(result_file_path({})));

    // The other site's page, with the same DocID, in every mode.
    const auto result_of = [](const Json::Value& answer) { return decoded(answer)["Result"].asString(); };
    for (const std::string method : {"getSignResult()", "getSignResult2()"}) {
        other.call("set_doc_id('D1')");
        other.call("set_who_find_result(0)");
        other.call("need_sign_image(1)");
        EXPECT_EQ(other.call("check_result()"), 23);
        EXPECT_EQ(result_of(other.call(method)), "-101") << method;
    }
    // Nor may it wait for the result of that DocID, whichever looks.
    for (const char* looks : {"0", "1"}) {
        other.call("set_doc_id('D1')");
        other.call(std::string("set_who_find_result(") + looks + ")");
        EXPECT_EQ(other.call("start_sign()"), 251723780) << looks;
        EXPECT_EQ(other.call("setParameter(" + js(base64(R"({"DocID":"D1"})")) + ")"), 5) << looks;
    }
    other.call("set_doc_id('D2')");
    other.call("set_who_find_result(1)");
    other.call("set_timeout(2)");
    ASSERT_EQ(other.call("start_sign()"), 0) << "the control looks for a result of its own";
    EXPECT_EQ(other.wait_for_event(1), 1);
    EXPECT_TRUE(platform::file_exists(result_file_path({}))) << "nothing of it was deleted";

    EXPECT_EQ(page.call("check_result()"), 0);
    const Json::Value full = decoded(page.call("getSignResult2()"));
    EXPECT_EQ(full["DocID"], "D1");
    EXPECT_EQ(full["SigResult"][0]["Result"], "0");

    // Now the other page signs a document of its own, and the first, looking for more, finds none of it.
    page.call("set_doc_id('D1')");
    page.call("set_who_find_result(0)");
    ASSERT_EQ(page.call("start_sign()"), 0);
    start_signing(other, "D2", "另一份.pdf");
    sign_in_reader(display);
    EXPECT_EQ(other.wait_for_event(2), 0);
    EXPECT_EQ(page.call("check_result()"), 23);
    const Json::Value others = decoded(other.call("getSignResult()"));
    EXPECT_EQ(others["DocID"], "D2");
    EXPECT_EQ(others["Result"], "0");
}

TEST_F(TwoSites, TheResultOfAPageThatWentAwayGoesToNoOtherPage) {
    start_signing(page, "D1", "合同.pdf");
    ASSERT_TRUE(support::wait_until([] { return running_reader().has_value(); }));

    // The page goes away for good, and its document stays open in the reader.
    m_browser.run("window.addEventListener('unload', function () {});");
    m_browser.open("about:blank");
    ASSERT_TRUE(support::wait_until([&] {
        return support::read_log(get_log_folder({}) / "WebBridgeHost.log").find("released") != std::string::npos;
    }));
    // A page of another site that waits for that DocID without a document of its own is refused ...
    other.call("set_doc_id('D1')");
    other.call("set_who_find_result(0)");
    EXPECT_EQ(other.call("start_sign()"), 251723780);

    // ... and once the user has signed, the result is nobody's.
    sign_in_reader(display);
    ASSERT_TRUE(support::wait_until([] { return !running_reader(); }));
    ASSERT_TRUE(platform::file_exists(result_file_path({})));
    EXPECT_EQ(other.call("check_result()"), 23);
    other.call("set_who_find_result(0)");
    other.call("need_sign_image(1)");
    EXPECT_EQ(decoded(other.call("getSignResult()"))["Result"], "-101");
    other.call("set_doc_id('D1')");
    other.call("set_who_find_result(0)");
    EXPECT_EQ(other.call("start_sign()"), 0) << "the DocID is free again";
    EXPECT_EQ(other.call("check_result()"), 23);
    EXPECT_TRUE(platform::file_exists(result_file_path({}))) << "nothing of it was deleted";
}

}  // namespace
