// Seals on a web form in headless Chromium, through the bridge host: the page reports its form, the seal is signed
// with the USB key in the host, and the page shows it.

#include <gmock/gmock.h>

#include <QImage>
#include <atomic>
#include <functional>
#include <thread>

#include "common/base64.h"
#include "common/json.h"
#include "eseal/signature_text.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/browser.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "support/seals.h"
#include "ui/image.h"

namespace {

using platform::Path;
using support::BridgeHost;
using support::Browser;
using support::PageServer;
using testing::HasSubstr;

constexpr char kPinDialog[] = "请输入当前用户证书密码";
/// Short, so that the test sees the seal check its form again without waiting the usual 20 seconds.
constexpr char kQuickChecks[] = "[PageSealer]\nVerifyIntervalMs=300\n";

constexpr char kPage[] = R"(<!doctype html>
<meta charset="utf-8">
<title>表单签章</title>
<style>body { margin: 0; background: rgb(0, 160, 0) }</style>
<script src="bridge.js"></script>
<script src="pagesealer.js"></script>
<form name="f" style="margin: 150px 0 0 10px">
  <input name="a" value="1"> <input type="password" name="p"> <textarea name="t">2</textarea>
</form>
<div id="seal" style="position: absolute; left: 10px; top: 20px"></div>
<div id="second" style="position: absolute; left: 400px; top: 20px"></div>
<script>
  WebBridge.configure({host: new URLSearchParams(location.search).get("host")});
  window.events = [];
  window.seals = {};
  function make(id, signature) {
    try {
      var seal = PageSealer.create(document.getElementById(id), {Signature: signature || ""});
      ["OnSign", "OnVerify", "OnSignRemoved", "OnSigned"].forEach(function (name) {
        seal.addEventListener(name, function () { events.push(id + ":" + name); });
      });
      seals[id] = seal;
      return "made";
    } catch (e) {
      return e.message;
    }
  }
</script>
)";

/// A JavaScript string literal.
std::string js(std::string_view text) {
    return std::string(platform::trimmed(json::write_compact_utf8(Json::Value(std::string(text)))));
}

class PageSeal : public testing::Test {
protected:
    explicit PageSeal(Browser::Shown shown = Browser::Shown::kHeadless) : m_browser(shown) {
        support::write_file(m_site_folder / "page.html", kPage);
        support::write_file(platform::config_folder() / "ESeal.ini", kQuickChecks);
    }

    void open() { m_browser.open(m_site.origin() + "/page.html?host=" + m_host.address()); }
    Json::Value run(const std::string& script) { return m_browser.run(script); }

    /// Runs a script while a person, on another thread, answers what it shows: the page waits for the script
    /// meanwhile. What the person fails at is thrown here, once both are done.
    Json::Value while_a_person(const std::string& script, const std::function<void()>& person) {
        std::exception_ptr failure;
        std::thread acting([&] {
            try {
                person();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        Json::Value answer;
        try {
            answer = run(script);
        } catch (...) {
            acting.join();
            throw;
        }
        acting.join();
        if (failure)
            std::rethrow_exception(failure);
        return answer;
    }

    /// Runs a call that signs with the key, and gives the PIN when it asks.
    Json::Value with_pin(const std::string& call) {
        return while_a_person("return " + call + ";", [&] {
            const std::string dialog = m_display.wait_for_window(kPinDialog);
            m_display.type(dialog, support::kKeyPin);
            m_display.press(dialog, "Return");
        });
    }

    bool eventually(const std::string& script, const Json::Value& wanted) {
        return support::wait_until([&] { return run("return " + script + ";") == wanted; });
    }

    support::Display m_display;
    support::UsbKey m_key = support::with_seal(support::plug_in_key());
    Path m_program = support::private_program_folder();
    Path m_site_folder = [] {
        Path folder = support::home() / "site";
        std::filesystem::create_directories(folder);
        return folder;
    }();
    PageServer m_site{{m_site_folder}};
    BridgeHost m_host{m_program, {m_site.origin()}};
    Browser m_browser;
};

/// The host's boxes have no window of the browser to stay above, as they would in an office program.
class PageSealBesideTheBrowser : public PageSeal {
protected:
    PageSealBesideTheBrowser() : PageSeal(Browser::Shown::kInWindow) {}
};

}  // namespace

TEST_F(PageSeal, AFormSealFollowsItsFieldsAcrossReloadsAndTimers) {
    open();
    ASSERT_EQ(run("return make('seal');"), "made");
    ASSERT_EQ(with_pin("seals.seal.SignFormFields('f', '', 1)"), 1);
    const std::string signature = platform::to_gbk(run("return seals.seal.Signature;").asString());
    ASSERT_TRUE(eseal::stored_block(signature));
    EXPECT_EQ(eseal::stored_block(signature)->text, "1:f;2:;3:10,20;4:");

    // Independently of the suite's verifier, openssl finds the key's signature over the page's exact values.
    const auto fields = eseal::SplitSignature(signature);
    ASSERT_TRUE(fields);
    const auto signed_block = fields->signed_block("1:f;2:a;1;text[``]t;2;textarea[``];3:10,20;4:");
    ASSERT_TRUE(signed_block);
    const auto checked = support::run({"openssl", "dgst", "-sha256", "-keyform", "DER", "-verify",
                                       support::write_file("public", base64_decode(fields->public_key)), "-signature",
                                       support::write_file("signature", base64_decode(fields->signature))},
                                      *signed_block);
    EXPECT_EQ(checked.output, "Verified OK\n") << checked.errors;

    // The page comes back with the signature it stored, and shows it valid once its document is ready.
    open();
    ASSERT_EQ(run("return make('seal', " + js(platform::from_gbk(signature)) + ");"), "made");
    ASSERT_EQ(run("return make('second');"), "made");
    EXPECT_TRUE(eventually("seals.seal.IsSigned()", 1));
    // A signature set later is verified as the call ends, and its seal goes back to where it was made.
    run("seals.second.Signature = " + js(platform::from_gbk(signature)) + "; return 0;");
    EXPECT_EQ(run("return [seals.second.IsSigned(), seals.second.GetXPos(), seals.second.GetYPos()];"),
              json::read_utf8("[1, 10, 20]"));
    run("document.forms.f.p.value = 'secret'; return 0;");
    EXPECT_EQ(run("return seals.seal.VerifyFormFields();"), 1) << "the password is not covered";
    run("document.forms.f.a.value = '9'; return 0;");
    EXPECT_TRUE(eventually("seals.seal.IsSigned()", -1)) << "the seal's own timer finds the change";
    EXPECT_TRUE(eventually("seals.second.IsSigned()", -1)) << "and so does the other's";
}

// A forger changes a field, rebuilds the seal's block over the new values with the seal's own picture, and signs it
// with a certificate of the sealer's name that he made himself.
TEST_F(PageSeal, ASealResignedWithASelfMadeCertificateOfTheSameNameFails) {
    open();
    ASSERT_EQ(run("return make('seal');"), "made");
    ASSERT_EQ(with_pin("seals.seal.SignFormFields('f', '', 1)"), 1);
    const std::string signature = platform::to_gbk(run("return seals.seal.Signature;").asString());
    const std::string forged = support::resigned_by_forger(signature, "1:f;2:a;9;text[``]t;2;textarea[``];3:10,20;4:");

    for (const auto& [text, value] : {std::pair(signature, "1"), std::pair(forged, "9")}) {
        SCOPED_TRACE(value);
        open();
        run(std::string("document.forms.f.a.value = '") + value + "'; return 0;");
        ASSERT_EQ(run("return make('seal', " + js(platform::from_gbk(text)) + ");"), "made");
        EXPECT_TRUE(eventually("seals.seal.IsSigned()", text == signature ? 1 : -1));
        EXPECT_EQ(run("return seals.seal.VerifyFormFields();"), text == signature ? 1 : 0);
    }
}

TEST_F(PageSeal, CharactersOutsideGbkKeepTheirOwnBytes) {
    open();
    ASSERT_EQ(run("return make('seal');"), "made");
    run("document.forms.f.a.value = '合同😀'; return 0;");
    ASSERT_EQ(with_pin("seals.seal.SignFormFields('f', 'a', 1)"), 1);
    run("document.forms.f.a.value = '合同😁'; return 0;");
    EXPECT_EQ(run("return seals.seal.VerifyFormFields();"), 0);
    run("document.forms.f.a.value = '合同😀'; return 0;");
    EXPECT_EQ(run("return seals.seal.VerifyFormFields();"), 1);
}

TEST_F(PageSeal, TextsAreSignedAndTheOwnerRemovesTheSealWithoutABox) {
    open();
    ASSERT_EQ(run("return make('seal');"), "made");
    const Json::Value signature = with_pin("seals.seal.Sign('合同100元')");
    ASSERT_TRUE(signature.isString() && !signature.asString().empty());
    const std::string s = js(signature.asString());
    EXPECT_EQ(run("return seals.seal.Verify('合同100元', " + s + ");"), 1);
    EXPECT_EQ(run("return seals.seal.Verify('合同900元', " + s + ");"), 0);

    // The key knows the PIN still, from the signing.
    EXPECT_EQ(run("return seals.seal.RemoveESign(0);"), 1);
    EXPECT_TRUE(eventually("events.length", 1));
    EXPECT_EQ(run("return events;"), json::read_utf8(R"(["seal:OnSignRemoved"])"));
    EXPECT_FALSE(m_display.find_window("^VEMO电子签章$"));
    EXPECT_EQ(run("return seals.seal.IsSigned();"), 0);
}

TEST_F(PageSeal, TheExamplePageSealsItsFormAndKeepsTheSeal) {
    // The example as it is published, told where this test's host listens.
    std::string page(as_text(support::read_bytes(support::source_folder() / "docs" / "web-example" / "seal.html")));
    const std::string scripts = R"(<script src="pagesealer.js"></script>)";
    ASSERT_NE(page.find(scripts), std::string::npos);
    page.insert(page.find(scripts) + scripts.size(),
                R"(<script>WebBridge.configure({host: new URLSearchParams(location.search).get("host")});</script>)");
    support::write_file(m_site_folder / "example.html", page);
    const auto open_example = [&] { m_browser.open(m_site.origin() + "/example.html?host=" + m_host.address()); };
    const std::string status = "document.getElementById('status').textContent";

    open_example();
    EXPECT_TRUE(eventually(status, "尚未签章。")) << run("return " + status + ";").asString();
    // The button seals with its box of success, which the person closes.
    while_a_person("document.getElementById('sign').click();", [&] {
        const std::string dialog = m_display.wait_for_window(kPinDialog);
        m_display.type(dialog, support::kKeyPin);
        m_display.press(dialog, "Return");
        m_display.press(m_display.wait_for_window("^VEMO电子签章$"), "Return");
    });
    EXPECT_TRUE(eventually(status, "签章有效。")) << run("return " + status + ";").asString();
    open_example();
    EXPECT_TRUE(eventually(status, "签章有效。")) << "the page kept the seal";
    run("document.getElementById('party').value += '改';");
    EXPECT_TRUE(eventually(status, "签章无效：表单内容已被修改。"));
}

TEST_F(PageSeal, AnUnlistedSiteGetsNoSealAndReadsNoFile) {
    PageServer other{{m_site_folder}};
    m_browser.open(other.origin() + "/page.html?host=" + m_host.address());
    EXPECT_THAT(run("return make('seal');").asString(), HasSubstr("[Origins]"));
    // Nor can it reach the control without the script.
    const Json::Value refused =
        run("var r = new XMLHttpRequest(); r.open('POST', " + js(m_host.address() + "/create") +
            ", false);"
            "r.send(JSON.stringify({'class': 'VEMOPAGESEALER.VEMOPageSealerCtrl.1'})); return r.status;");
    EXPECT_EQ(refused, 403);
    EXPECT_FALSE(m_display.find_window(kPinDialog));

    // A listed site may read a document of the user's that it names, which is what the method is for; no other file.
    open();
    ASSERT_EQ(run("return make('seal');"), "made");
    const Path document = support::write_file(support::home() / "文档" / "附件.txt", "abc");
    EXPECT_EQ(run("return seals.seal.Base64Encode(" + js(document.native()) + ");"), "YWJj");
    const Path host_key = platform::data_home() / "vemo/WebBridge/host-key.pem";
    ASSERT_TRUE(platform::file_exists(host_key));
    for (const Path& file : {Path("/etc/passwd"), host_key})
        EXPECT_EQ(run("return seals.seal.Base64Encode(" + js(file.native()) + ");"), "") << file;
}

TEST_F(PageSeal, AWidePictureIsShownAtItsProportionsWithThePageShowingThroughWhite) {
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgb(220, 0, 0));
    const Path file = support::home() / "wide.png";
    support::write_file(file, as_text(ui::encode_image(picture, ui::ImageFormat::kPng)));
    support::with_seal(m_key, {"--picture", file});

    open();
    ASSERT_EQ(run("return make('seal');"), "made");
    ASSERT_FALSE(with_pin("seals.seal.Sign('x')").asString().empty());
    EXPECT_EQ(run("return seals.seal.SetDisplayRect(10, 20, 100, 999);"), 1);
    EXPECT_EQ(run("var r = document.getElementById('seal').getBoundingClientRect();"
                  "return [r.left, r.top, r.width, r.height];"),
              json::read_utf8("[10, 20, 100, 50]"));

    const Path shot = support::home() / "seal.png";
    m_browser.screenshot(shot);
    const QImage screen(QString::fromStdString(shot.native()));
    EXPECT_EQ(screen.pixel(10 + 25, 20 + 25), qRgb(220, 0, 0)) << "the seal's own colour";
    EXPECT_EQ(screen.pixel(10 + 75, 20 + 25), qRgb(0, 160, 0)) << "the page through the white";
    EXPECT_EQ(screen.pixel(10 + 25, 20 + 60), qRgb(0, 160, 0)) << "below the seal";
}

TEST_F(PageSealBesideTheBrowser, ABoxStaysAboveTheBrowserAndOtherPagesGoOnMeanwhile) {
    open();
    ASSERT_EQ(run("return make('seal');"), "made");
    const std::string browser = m_display.wait_for_window("表单签章");

    struct Seen {
        std::vector<std::string> states;
        std::string top;
        bool answered_while_open = false;
        Json::Value other_page;
    } seen;
    std::string box;
    const Json::Value answer = while_a_person("seals.seal.AboutBox(); return 'closed';", [&] {
        try {
            box = m_display.wait_for_window("^关于VEMO电子签章$");
            // The user goes back to the browser while the box is open, or the browser takes the focus itself.
            m_display.activate(browser);
            seen.states = m_display.states(box);
            const std::vector<std::string> stacking = m_display.stacking();
            seen.top = stacking.empty() ? "" : stacking.back();

            // Another page's seal answers while this one waits for the user; the box is closed in any case.
            std::atomic<bool> answered = false;
            std::exception_ptr other_failure;
            std::thread other_page([&] {
                try {
                    Browser other;
                    other.open(m_site.origin() + "/page.html?host=" + m_host.address());
                    seen.other_page =
                        other.run("return [make('seal'), seals.seal.IsSigned(), seals.seal.GetVisible()];");
                } catch (...) {
                    other_failure = std::current_exception();
                }
                answered = true;
            });
            seen.answered_while_open = support::wait_until([&] { return answered.load(); });
            m_display.press(box, "Return");
            other_page.join();
            if (other_failure)
                std::rethrow_exception(other_failure);
        } catch (...) {
            if (!box.empty() && m_display.find_window("^关于VEMO电子签章$"))
                m_display.press(box, "Return");
            throw;
        }
    });
    EXPECT_EQ(answer, "closed");
    EXPECT_THAT(seen.states, testing::Contains("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(seen.top, box) << "the box is the top-most window, above the active browser";
    EXPECT_TRUE(seen.answered_while_open);
    EXPECT_EQ(seen.other_page, json::read_utf8(R"(["made", 0, 1])"));
}
