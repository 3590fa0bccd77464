// What another user of the computer, or a web site, can do to the user's bridge host: in headless Chromium, with
// processes of another user where the test runs as root.

#include "web_bridge_fixture.h"

namespace {

using namespace web_bridge;

constexpr uid_t kOtherUser = 65534;

/// A folder that another user may read, with the test's page and the bridge's script in it, as that user's own site
/// would serve them.
class ReadableByAll {
public:
    explicit ReadableByAll(const Path& program_folder) {
        char name[] = "/tmp/vemo-pages-XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("no folder for the pages");
        m_folder = platform::ScopedPath(name);
        chmod(name, 0755);
        for (const auto& [file, bytes] :
             {std::pair<std::string, Bytes>{"page.html", to_bytes(kPage)},
              std::pair<std::string, Bytes>{"bridge.js", support::read_bytes(program_folder / "bridge.js")}}) {
            support::write_file(path() / file, bytes);
            chmod((path() / file).c_str(), 0644);
        }
    }
    const Path& path() const { return m_folder.path(); }

private:
    platform::ScopedPath m_folder;
};

TEST_F(WebBridge, APageOfAListedPortThatAnotherUserServesGetsNoControlAndTheUsersOwnPageThereDoes) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start a process of another user";
    const ReadableByAll pages(m_reader.folder());
    // Another user serves a listed origin on 127.0.0.1, and one on ::1 at the port where the user's own site listens
    // on 127.0.0.1, which a browser may reach for "localhost" first.
    const PageServer theirs({pages.path()}, "127.0.0.1", 0, kOtherUser);
    const PageServer theirs_on_ipv6({pages.path()}, "::1", 0, kOtherUser);
    const PageServer own({pages.path()}, "127.0.0.1", theirs_on_ipv6.port());
    const std::string by_name = "http://localhost:" + std::to_string(own.port());
    BridgeHost host(m_reader.folder(), {theirs.origin(), theirs_on_ipv6.origin(), by_name, own.origin()});

    for (const std::string& origin : {theirs.origin(), theirs_on_ipv6.origin(), by_name}) {
        m_browser.open(origin + "/page.html?host=" + host.address());
        ASSERT_EQ(m_browser.run("return location.origin;"), origin) << "the page came from there";
        EXPECT_THAT(Page::make_in(m_browser), AllOf(HasSubstr("another user"), Not("made"))) << origin;
    }
    EXPECT_THAT(support::read_log(get_log_folder({}) / "WebBridgeHost.log"), Not(HasSubstr("created")));

    m_browser.open(own.origin() + "/page.html?host=" + host.address());
    ASSERT_EQ(Page::make_in(m_browser), "made");
    EXPECT_EQ(m_browser.run("return ctl.set_doc_id('D1');"), 0);
}

TEST_F(WebBridge, AnUnlistedSiteThatPostsLargeBodiesIsRefusedFromTheHeadersAndCostsTheHostNothing) {
    BridgeHost host(m_reader.folder(), {});
    const auto resident_kib = [&] {
        std::ifstream status(Path("/proc") / std::to_string(host.pid()) / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:"))
                return std::stol(line.substr(6));
        return 0L;
    };
    m_browser.open(m_site.origin() + "/page.html?host=" + host.address());
    const long before = resident_kib();
    long most = before;
    std::atomic<bool> posting = true;
    std::thread watch([&] {
        while (posting) {
            most = std::max(most, resident_kib());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Six posts of 60 MB at once, as a page of any web site may send them.
    Json::Value arguments;
    arguments.append(host.address() + "/call");
    const Json::Value outcome = m_browser.run_async(
        "var done = arguments[arguments.length - 1], body = 'x'.repeat(60 * 1000 * 1000), left = 6, seen = [];"
        "var started = performance.now();"
        "for (var i = 0; i < 6; ++i) {"
        "  var r = new XMLHttpRequest(); r.open('POST', arguments[0]);"
        "  r.onloadend = function () { seen.push(this.status);"
        "    if (--left == 0) done({statuses: seen, ms: performance.now() - started}); };"
        "  r.send(body);"
        "}",
        arguments);
    posting = false;
    watch.join();
    for (const Json::Value& status : outcome["statuses"])
        EXPECT_TRUE(status == 403 || status == 0)
            << "refused, or cut off while the browser still sent: " << status.asInt();
    RecordProperty("posts_ms", outcome["ms"].asInt());
    RecordProperty("statuses", json::write_compact(outcome["statuses"]));
    RecordProperty("host_kib_before", static_cast<int>(before));
    RecordProperty("host_kib_most", static_cast<int>(most));
    // The bodies were never read: the host holds no more than a few buffers for them, and it serves on.
    EXPECT_LT(most - before, 8 * 1024) << "KiB that the host grew";
    EXPECT_GT(resident_kib(), 0) << "the host runs";
    EXPECT_THAT(Page::make_in(m_browser), HasSubstr("[Origins]")) << "and still answers";
}

TEST_F(WebBridge, AFolderThatAnotherUserMadeFirstStopsNoSigningAndNoCopyOfASentDocumentStays) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder of another user";
    // No runtime folder of the session, and a shared temporary folder in which another user made first the folder
    // that the suite's processes once used, open to all.
    const Path shared = support::home() / "shared tmp";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 01777);
    const Path guessed = shared / ("vemo-" + std::to_string(geteuid()));
    std::filesystem::create_directory(guessed);
    ASSERT_EQ(chown(guessed.c_str(), kOtherUser, kOtherUser), 0);
    chmod(guessed.c_str(), 0777);
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string temporary = std::getenv("TMPDIR");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", shared.c_str(), 1);

    const support::Display display;
    const support::VerificationServer server;
    m_reader.configure("ScriptDevice", "7");
    {
        BridgeHost host(m_reader.folder(), {m_site.origin()});
        Page page(m_browser, m_site, host.address());
        ASSERT_EQ(page.make(), "made");
        const std::string content = base64_encode(support::read_bytes(contract("合同.pdf")));
        for (int i = 1; i <= 10; ++i) {
            page.call("set_doc_id('S" + std::to_string(i) + "')");
            ASSERT_EQ(page.call("set_input_pdf(" + js(content) + ", 0)"), 0);
            page.call("set_sign_pos(" + field_at(1, 200, 400, 100) + ")");
            page.call("pop_and_close(4)");
            // The signed document comes back as content, since its copy goes once the result is read.
            page.call("set_out_pdf_type(0)");
            ASSERT_EQ(page.call("start_sign()"), 0) << "signing " << i;
            sign_in_reader(display);
            ASSERT_EQ(page.wait_for_event(i), 0) << "signing " << i;
            const Json::Value result = decoded(page.call("getSignResult2()"));
            ASSERT_EQ(result["SigResult"][0]["Result"], "0") << "signing " << i;
            if (i == 1) {
                const Path signed_pdf = support::write_file("signed.pdf", base64_decode(result["SignPDF"].asString()));
                EXPECT_THAT(support::run({"pdfsig", "-nocert", signed_pdf}).output, HasSubstr("Signature is Valid."));
            }
            ASSERT_TRUE(support::wait_until([] { return !running_reader(); })) << "signing " << i;
        }
        const Path used = platform::temp_folder();
        EXPECT_EQ(used.parent_path(), shared);
        EXPECT_NE(used, guessed);
        std::vector<std::string> copies;
        for (const std::string& name : support::names_in(used))
            if (name.starts_with(kSentPdfPrefix))
                copies.push_back(name);
        EXPECT_THAT(copies, testing::IsEmpty()) << "no copy of the ten documents remains";
    }
    EXPECT_THAT(support::names_in(guessed), testing::IsEmpty());
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("TMPDIR", temporary.c_str(), 1);
}

}  // namespace
