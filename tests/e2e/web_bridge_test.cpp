// A web page in headless Chromium scripts the browser control through the bridge host, and the real reader signs.

#include <gmock/gmock.h>

#include <QImage>
#include <csignal>

#include "common/base64.h"
#include "common/json.h"
#include "common/reader_instance.h"
#include "common/sign_result.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/browser.h"
#include "support/files.h"
#include "support/home.h"
#include "support/reader.h"
#include "support/sample_pdf.h"
#include "support/verification_server.h"

namespace {

using platform::Path;
using support::Browser;
using support::Child;
using support::PageServer;
using support::Reader;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

constexpr char kControl[] = "MHQINTERFACE.MHQInterfaceCtrl.1";

constexpr char kPage[] = R"(<!doctype html>
<meta charset="utf-8">
<title>签名</title>
<script src="bridge.js"></script>
<script>
  window.events = [];
  WebBridge.configure({host: new URLSearchParams(location.search).get("host")});
  function make(name) {
    try {
      window.ctl = WebBridge.create(name);
      ctl.addEventListener("findResult", function (n) { events.push(n); });
      return "made";
    } catch (e) {
      return e.message;
    }
  }
</script>
)";

/// The user's bridge host, from the test's program folder, serving the given origins on a port of its own.
class BridgeHost {
public:
    BridgeHost(const Path& program_folder, const std::vector<std::string>& origins) {
        std::string settings = "[Bridge]\nPort=0\n[Origins]\n";
        for (size_t i = 0; i < origins.size(); ++i)
            settings += "site" + std::to_string(i) + "=" + origins[i] + "\n";
        support::write_file(platform::config_folder() / "WebBridge.ini", settings);
        m_process.emplace(std::vector<std::string>{program_folder / "WebBridgeHost"});
        m_address = "http://127.0.0.1:" + m_process->wait_for_line("listening on port ");
    }

    const std::string& address() const { return m_address; }
    void end() { m_process.reset(); }

private:
    std::optional<Child> m_process;
    std::string m_address;
};

[[maybe_unused]] Path contract(const Path& name) {
    return support::SamplePdf{std::vector(3, support::SamplePage().text(100, 500, "Contract"))}.save(name);
}

std::string base64(std::string_view text) {
    return base64_encode(text);
}

[[maybe_unused]] Json::Value decoded(const Json::Value& base64_json) {
    return json::read(as_text(base64_decode(base64_json.asString()))).value_or(Json::Value());
}

/// One page of the test's site in Chromium, with its control.
class Page {
public:
    Page(Browser& browser, const PageServer& site, const std::string& host) : m_browser(browser) {
        browser.open(site.origin() + "/page.html?host=" + host);
    }

    std::string make(const std::string& name = kControl) {
        Json::Value arguments;
        arguments.append(name);
        return m_browser.run("return make(arguments[0]);", arguments).asString();
    }

    /// A call of the control, written as script: `call("set_doc_id('D1')")`.
    Json::Value call(const std::string& script) { return m_browser.run("return ctl." + script + ";"); }

    /// The findResult events so far.
    Json::Value events() { return m_browser.run("return window.events;"); }
    Json::Value wait_for_event(Json::ArrayIndex count) {
        Json::Value seen;
        if (!support::wait_until([&] { return (seen = events()).size() >= count; }))
            throw std::runtime_error("no findResult came");
        return seen[count - 1];
    }

private:
    Browser& m_browser;
};

class WebBridge : public testing::Test {
protected:
    WebBridge() {
        support::write_file(m_reader.folder() / "page.html", kPage);
        m_reader.configure("AutoVerifyMsg", "0");
        m_reader.configure("PopWhenExist", "0");
    }

    /// Files that a request may leave in the folders that the control and the reader share.
    std::vector<std::string> exchanged() const { return support::names_in(platform::temp_folder()); }

    Reader m_reader;
    PageServer m_site{{}};
    Browser m_browser;
};

TEST_F(WebBridge, TheScriptSaysWhatToDoWhenTheHostIsMissingOrRefusesTheSite) {
    {
        BridgeHost host(m_reader.folder(), {});
        Page page(m_browser, m_site, host.address());
        const auto before = exchanged();
        EXPECT_THAT(page.make(), AllOf(HasSubstr("may not use the signing host"), HasSubstr("[Origins]")));
        EXPECT_EQ(exchanged(), before);
        EXPECT_FALSE(running_reader());
        host.end();
        EXPECT_THAT(page.make(), AllOf(HasSubstr("not running"), HasSubstr("Start WebBridgeHost")));
    }
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    EXPECT_THAT(page.make("NoSuch.Control"), HasSubstr("no control named NoSuch.Control"));
    EXPECT_EQ(page.make(), "made");
}

TEST_F(WebBridge, RefusedInputGivesItsNumberAndStartsNothing) {
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    const struct {
        std::string call;
        Json::Value result;
    } cases[] = {
        {"Base64Encode('签名', 'GBK')", "x6nD+w=="},
        {"Base64Encode('签名', 'gbk')", "not protect data type"},
        {"Base64Decode('x6nD+w==')", "签名"},
        {"set_doc_id('')", 6},
        {"set_signer_name(null)", 19},
        {"set_sign_pos('[1]')", 20},
        {"set_timeout(0)", 29},
        {"setParameter('')", 21},
        {"setParameter('abc')", 5},
        {"set_out_file_path('/tmp', '../o')", 27},
        {"start_sign()", 251723780},
        {"set_doc_id('D1')", 0},
        {"set_input_pdf('" + base64("/uninst") + "', 1)", 0},
        {"start_sign()", 18},
        {"set_input_pdf('" + base64("http://example.com/a.pdf") + "', 1)", 0},
        {"start_sign()", 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page.call(c.call), c.result) << c.call;
    EXPECT_FALSE(running_reader());
    EXPECT_THAT(m_browser.run("try { ctl.set_timeout('soon'); } catch (e) { return e.message; }").asString(),
                HasSubstr("must be a long"));
}

TEST_F(WebBridge, APageThatLooksForTheResultItselfLearnsThatThereIsNone) {
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    page.call("set_doc_id('D1')");
    page.call("set_who_find_result(0)");
    EXPECT_EQ(page.call("check_result()"), 23);
    EXPECT_EQ(as_text(base64_decode(page.call("getSignResult()").asString())),
              "{\"DocID\":\"D1\",\"Reason\":\"result content is null\",\"Result\":\"-101\"}\n");
    EXPECT_EQ(page.call("start_sign()"), 251723780) << "the result call ends the request";
}

}  // namespace
