// What the tests of the web bridge share: the test's page, its control in Chromium, and the steps of a signing.
#pragma once

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/reader_instance.h"
#include "common/sign_result.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "sim/media_devices.h"
#include "support/browser.h"
#include "support/files.h"
#include "support/home.h"
#include "support/reader.h"
#include "support/sample_pdf.h"
#include "support/verification_server.h"

namespace web_bridge {

using platform::Path;
using support::BridgeHost;
using support::Browser;
using support::Child;
using support::PageServer;
using support::Reader;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

inline constexpr char kControl[] = "MHQINTERFACE.MHQInterfaceCtrl.1";

inline constexpr char kPage[] = R"(<!doctype html>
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

inline Path contract(const Path& name) {
    return support::SamplePdf{std::vector(3, support::SamplePage().text(100, 500, "Contract"))}.save(name);
}

inline std::string base64(std::string_view text) {
    return base64_encode(text);
}

inline Json::Value decoded(const Json::Value& base64_json) {
    return json::read(as_text(base64_decode(base64_json.asString()))).value_or(Json::Value());
}

/// A JavaScript string literal.
inline std::string js(std::string_view text) {
    return std::string(platform::trimmed(json::write_compact_utf8(Json::Value(std::string(text)))));
}

inline std::string field_at(int page, int left, int bottom, int size) {
    return js(
        platform::formatted(R"({"SignPage":"%d","SigLeft":"%d","SigBottom":"%d","SigWidth":"%d","SigHeight":"%d"})",
                            page, left, bottom, size, size));
}

/// The rectangle of the signed file's signature, as qpdf reads it.
inline std::array<double, 4> signature_rect(const Path& pdf) {
    const auto objects = json::read_utf8(support::run({"qpdf", "--json=1", "--json-key=objects", pdf}).output);
    for (const Json::Value& object : (*objects)["objects"])
        if (object.isObject() && object["/FT"] == "/Sig")
            return {object["/Rect"][0].asDouble(), object["/Rect"][1].asDouble(), object["/Rect"][2].asDouble(),
                    object["/Rect"][3].asDouble()};
    throw std::runtime_error("no signature in " + pdf.native());
}

/// How much of the rectangle of an exported page is ink.
inline int dark_pixels(const Path& page, const QRect& area) {
    const QImage image(QString::fromStdString(page.native()));
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

/// Where the reader shows a sign field: the box drawn in pure red.
inline std::optional<support::ScreenRect> red_box(const support::Display& display) {
    const Path shot = support::home() / "screen.png";
    display.screenshot(shot);
    const QImage screen(QString::fromStdString(shot.native()));
    int left = screen.width(), top = screen.height(), right = -1, bottom = -1;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) == qRgb(255, 0, 0)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0)
        return std::nullopt;
    return support::ScreenRect{left, top, right - left, bottom - top};
}

/// Does what a person does in the reader: clicks the sign field and writes a stroke twice as wide as it is high.
inline void sign_in_reader(const support::Display& display) {
    std::optional<support::ScreenRect> field;
    if (!support::wait_until([&] { return (field = red_box(display)).has_value(); }))
        throw std::runtime_error("the reader shows no sign field");
    display.click({field->x + field->width / 2, field->y + field->height / 2});
    const std::string dialog = display.wait_for_window("^手写签名$");
    const support::ScreenRect area = display.geometry(dialog);
    const int x = area.x + area.width / 4;
    const int y = area.y + area.height / 4;
    display.drag({{x, y}, {x + 50, y + 25}, {x + 100, y + 50}, {x + 150, y + 75}, {x + 200, y + 100}});
    display.press(dialog, "Return");
}

/// One page of the test's site in Chromium, with its control.
class Page {
public:
    Page(Browser& browser, const PageServer& site, const std::string& host) : m_browser(browser) {
        browser.open(site.origin() + "/page.html?host=" + host);
    }

    std::string make(const std::string& name = kControl) { return make_in(m_browser, name); }
    static std::string make_in(Browser& browser, const std::string& name = kControl) {
        Json::Value arguments;
        arguments.append(name);
        return browser.run("return make(arguments[0]);", arguments).asString();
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

}  // namespace web_bridge
