// A web page in headless Chromium scripts the browser control through the bridge host, and the real reader signs.

#include "web_bridge_fixture.h"

namespace {

using namespace web_bridge;

// Three stages: a host that lists no site, the same page after that host has ended, and a host
// that lists the site. The message has to tell the first two apart, since one is mended in the
// settings and the other by starting the host.
TEST_F(WebBridge, TheScriptSaysWhatToDoWhenTheHostIsMissingOrRefusesTheSite) {
    {
        BridgeHost host(m_reader.folder(), {});
        Page page(m_browser, m_site, host.address());
        // Compared again after the refused call, so a control that was made in spite of the
        // refusal, or a request that slipped through, would show.
        const auto before = exchanged();
        EXPECT_THAT(page.make(), AllOf(HasSubstr("may not use the signing host"), HasSubstr("[Origins]")));
        EXPECT_EQ(exchanged(), before);
        EXPECT_FALSE(running_reader());
        // The page stays open while its host goes, so the next make meets a port where nothing
        // answers.
        host.end();
        EXPECT_THAT(page.make(), AllOf(HasSubstr("does not answer"), HasSubstr("start WebBridgeHost")));
    }
    // A new host has an address of its own, so a new page is opened with it. The block above has
    // ended its host by then, as a second one beside it would refuse to run.
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    EXPECT_THAT(page.make("NoSuch.Control"), HasSubstr("no control named NoSuch.Control"));
    EXPECT_EQ(page.make("CLSID:fc2d33f2-9dc1-4ec5-ad99-21470057fab2"), "made") << "by its class id";
    EXPECT_EQ(page.make(), "made");

    // A page that goes away for good cannot make a synchronous request any more; its beacon releases the control. (A
    // page with an unload handler is never kept to be shown again.)
    m_browser.run("window.addEventListener('unload', function () {});");
    // Leaving fires the unload event. The handler has to be in place before this, or the browser
    // may keep the page instead of ending it.
    m_browser.open("about:blank");
    // Nothing in the browser waits for the beacon to arrive, so the host's log is polled for its
    // effect.
    EXPECT_TRUE(support::wait_until([&] {
        return support::read_log(get_log_folder({}) / "WebBridgeHost.log").find("released") != std::string::npos;
    }));
}

// One user has one host. The second must end by itself with status 1 and tell enough to find the
// first: its pid, its port and its home.
TEST_F(WebBridge, ASecondHostOfTheUserSaysWhereTheFirstRunsAndEnds) {
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    // The status is there once the process has ended, so a second host that went on serving would
    // hold the test up here.
    const support::Finished second = support::run({m_reader.folder() / "WebBridgeHost"});
    EXPECT_EQ(second.status, 1);
    EXPECT_THAT(second.errors, AllOf(HasSubstr("runs already"), HasSubstr("pid " + std::to_string(host.pid())),
                                     HasSubstr("port " + host.port()), HasSubstr(support::home().native()),
                                     HasSubstr("systemctl --user restart WebBridgeHost")));
    EXPECT_THAT(second.output, Not(HasSubstr("listening")));
    Page page(m_browser, m_site, host.address());
    EXPECT_EQ(page.make(), "made") << "the first serves on";

    // What a host that was killed left says nothing of the one that runs.
    const Path where = platform::runtime_folder() / "WebBridgeHost.where";
    // The running host notes its place in this file. The test then overwrites it with a place that
    // is wrong, and the next start must still name the pid of the host that really runs. The
    // closing bracket straight after the pid shows that neither port nor home is told when the
    // file does not fit.
    ASSERT_TRUE(platform::file_exists(where));
    support::write_file(where, "pid 1, port 1, home /elsewhere");
    EXPECT_THAT(support::run({m_reader.folder() / "WebBridgeHost"}).errors,
                AllOf(HasSubstr("(pid " + std::to_string(host.pid()) + ")"), Not(HasSubstr("elsewhere"))));
    // A host that ends as it should takes back where it ran.
    kill(host.pid(), SIGTERM);
    // The signal is merely sent by kill, so the host needs a moment to remove its file.
    EXPECT_TRUE(support::wait_until([&] { return !platform::file_exists(where); }));
}

// Each round points one variable at a folder that belongs to someone else and leaves the others as
// the test set them. The host must then end with status 1 before it listens.
TEST_F(WebBridge, AHostGivenTheFoldersOfAnotherUserWritesNothingThere) {
    const Path other = support::home().parent_path() / "他人";
    std::filesystem::create_directories(other);
    // Without root no folder of another user can be made; the root folder is one all the same.
    const Path foreign = geteuid() == 0 && chown(other.c_str(), 65534, 65534) == 0 ? other : Path("/");
    for (const std::string variable :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        // HOME names the foreign folder itself. The other variables name a folder below it that
        // the test has not made, so the host cannot judge by the owner of the named folder alone
        // and has to look further up.
        const Path folder = variable == "HOME" ? foreign : foreign / "数据";
        // The variable is set through env for this one process, so the test's own environment
        // stays as it is for the next round.
        const support::Finished host =
            support::run({"env", variable + "=" + folder.native(), m_reader.folder() / "WebBridgeHost"});
        EXPECT_EQ(host.status, 1) << variable;
        EXPECT_THAT(host.errors, HasSubstr("is not this user's own")) << variable;
        EXPECT_THAT(host.output, Not(HasSubstr("listening"))) << variable;
    }
    // The folder was made empty and must still be so. This tells most in a run as root, where the
    // folder is the one that the hosts were pointed at.
    EXPECT_THAT(support::names_in(other), testing::IsEmpty());
}

TEST_F(WebBridge, APageWithoutASiteOfItsOwnIsToldThatItIsNotListed) {
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    // A local file sends the origin "null", as a frame in a sandbox does.
    m_browser.open("file://" + (m_reader.folder() / "page.html").native() + "?host=" + host.address());
    // No page server stands behind this page, so there is no Page object to call; the control is
    // made straight in the browser.
    EXPECT_THAT(Page::make_in(m_browser), AllOf(HasSubstr("not listed"), HasSubstr("[Origins]")));
}

// A page kept by the browser comes back with its script variables, while its control at the host
// has been released. The test shows that the page goes on with a new instance, and that nothing
// set on the old one carries over.
TEST_F(WebBridge, APageShownAgainFromTheBackForwardCacheKeepsWorking) {
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    // The flag persisted is true when the page comes out of the cache and false after an ordinary
    // load. Without it the test could pass on a page that was simply loaded anew.
    m_browser.run("window.addEventListener('pageshow', function (e) { window.restored = e.persisted; });");
    // This DocID goes to the first instance. The refused start further down shows that the second
    // one does not know it.
    EXPECT_EQ(page.call("set_doc_id('B1')"), 0);
    // Away to another page of the site, and back.
    m_browser.open(m_site.origin() + "/page.html?other=1");
    m_browser.run("history.back();");
    ASSERT_TRUE(support::wait_until([&] { return m_browser.run("return window.restored === true;").asBool(); }))
        << "the browser kept the page";
    // In GBK the two characters are the four bytes C7 A9 C3 FB. The first three give x6nD, and the
    // last gives +w with two padding signs.
    EXPECT_EQ(page.call("Base64Encode('签名', 'GBK')"), "x6nD+w==");
    page.call("set_who_find_result(0)");
    EXPECT_EQ(page.call("check_result()"), 23);
    EXPECT_EQ(page.call("start_sign()"), 251723780) << "a fresh instance, without the DocID set before";
    // The refused start leaves the new instance usable, so it takes a DocID as any other does.
    EXPECT_EQ(page.call("set_doc_id('B2')"), 0);
    EXPECT_TRUE(support::wait_until([&] {
        return support::read_log(get_log_folder({}) / "WebBridgeHost.log").find("released") != std::string::npos;
    })) << "the instance before goes";
}

/// A listener of another user on a port of its own, which notes every byte it receives.
class ListenerOfAnotherUser {
public:
    // Forks a child that gives up root, listens on a port chosen by the system and sends that port
    // back through a pipe. The constructor returns once the port is known, so whoever holds the
    // object can connect at once.
    ListenerOfAnotherUser() {
        m_log = support::home() / "listener.log";
        // Opened before the fork, while the process still has its rights. With mode 0600 the child
        // could not open the file after changing its user, but it can write through the descriptor
        // that it inherits.
        const platform::Descriptor log(open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        // Carries the two bytes of the port from the child to the test.
        int ready[2];
        if (!log || pipe(ready) != 0)
            throw std::runtime_error("no listener");
        m_pid = fork();
        if (m_pid == 0) {
            // Only calls that are safe after a fork, as the test's threads do not come along.
            sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
            // Goes in as the room in the address and comes back as the length that was filled in.
            socklen_t size = sizeof address;
            const int listener = socket(AF_INET, SOCK_STREAM, 0);
            // The group is changed before the user, because a process that has given up root may
            // no longer change its group. Port 0 lets the system choose a free one, and
            // getsockname then reads which it was. Any failure ends the child before it has
            // written a port.
            if (setgid(65534) != 0 || setuid(65534) != 0 || listener < 0 ||
                bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
                _exit(1);
            // The address holds the port in network byte order; the test wants it as a plain
            // number.
            const uint16_t port = ntohs(address.sin_port);
            (void)!write(ready[1], &port, sizeof port);
            // The child has no way out of this loop, so it runs until the destructor kills it.
            for (;;) {
                // It takes what comes within a second, and then hangs up, as it has nothing to answer with.
                const int connection = accept(listener, nullptr, nullptr);
                char bytes[4096];
                // The wait of one second begins anew after each piece that is read. The inner loop
                // ends when a second passes in silence, when the other side closes, or at once if
                // accept failed.
                pollfd watched{connection, POLLIN, 0};
                for (ssize_t got; connection >= 0 && poll(&watched, 1, 1000) == 1 &&
                                  (got = read(connection, bytes, sizeof bytes)) > 0;)
                    (void)!write(log.get(), bytes, static_cast<size_t>(got));
                close(connection);
            }
        }
        // The test must give up its own copy of the writing end. Otherwise the read below would
        // wait for ever if the child ended without a port, instead of meeting the end of the pipe.
        close(ready[1]);
        uint16_t port = 0;
        // A child that failed gives 0 bytes rather than 2, and so ends up here.
        if (read(ready[0], &port, sizeof port) != sizeof port)
            throw std::runtime_error("the listener did not start");
        close(ready[0]);
        m_port = port;
    }
    ~ListenerOfAnotherUser() {
        // SIGKILL ends the endless loop, and waitpid then collects the child so that no dead
        // process stays in the table.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }

    uint16_t port() const { return m_port; }
    // Reads the log afresh on every call, so it can be polled while the child is still writing.
    std::string heard() const { return std::string(as_text(support::read_bytes(m_log))); }

private:
    Path m_log;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

// The page is given the address of a program that is not the user's host. Two requests are tried,
// the making of a control and a call with a signer's name, and neither may reach the listener in
// readable form.
TEST_F(WebBridge, AListenerOfAnotherUserOnThePortReceivesNothingOfThePage) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    // The user's own host has run once, so the browser trusts its certificate; another user's program holds the port.
    { BridgeHost once(m_reader.folder(), {m_site.origin()}); }
    const ListenerOfAnotherUser listener;
    const std::string address = "https://127.0.0.1:" + std::to_string(listener.port());
    Page page(m_browser, m_site, address);
    EXPECT_THAT(page.make(), HasSubstr("does not answer"));
    // What the page would send next, had the host answered: the signer and the document.
    Json::Value arguments;
    // The script finds these by position: the address as arguments[0] and the body of the request
    // as arguments[1].
    arguments.append(address);
    arguments.append(R"({"token":"t","method":"set_signer_name","arguments":["张三 SIGNER"]})");
    // The false makes the request synchronous, so it has succeeded or failed when run returns. A
    // failed one throws, and the catch keeps that from ending the test.
    m_browser.run(
        "var r = new XMLHttpRequest(); r.open('POST', arguments[0] + '/call', false);"
        "try { r.send(arguments[1]); } catch (e) {} return r.status;",
        arguments);
    // The handshake went no further than the browser's greeting.
    EXPECT_TRUE(support::wait_until([&] { return !listener.heard().empty(); })) << "the browser did try";
    // One copy serves both checks, so they judge the same bytes.
    const std::string heard = listener.heard();
    EXPECT_THAT(heard, AllOf(Not(HasSubstr("SIGNER")), Not(HasSubstr("POST")), Not(HasSubstr("class"))));
    // The name is looked for in GBK as well; its Latin part, the same in both encodings, is
    // covered by the check above.
    EXPECT_THAT(heard, Not(HasSubstr(platform::to_gbk("张三"))));
}

TEST_F(WebBridge, APageWhoseHostNoLongerServesItStopsAskingForEvents) {
    // Held in an optional so that the test can end the host in the middle and start another in its
    // place.
    std::optional<BridgeHost> host(std::in_place, m_reader.folder(), std::vector{m_site.origin()});
    // Noted now, because the host that knows it is gone when the next one needs it.
    const std::string port = host->port();
    Page page(m_browser, m_site, host->address());
    ASSERT_EQ(page.make(), "made");
    // The host comes back on the same port without this site.
    host.reset();
    host.emplace(m_reader.folder(), std::vector<std::string>{}, port);
    // The host tells of its refusals ever more rarely, with their count.
    const auto refusals = [] {
        // Takes the number from the last such entry. The text searched for is 9 characters long,
        // so from "(refusal 12)" the rest is "12)", which stoi reads as 12. A log without an entry
        // counts as 0.
        const std::string text = support::read_log(get_log_folder({}) / "WebBridgeHost.log");
        const size_t at = text.rfind("(refusal ");
        return at == std::string::npos ? 0 : std::stoi(text.substr(at + 9));
    };
    // The page must have asked at least once since the restart; without this, a page that had
    // fallen silent would pass the check below.
    ASSERT_TRUE(support::wait_until([&] { return refusals() > 0; }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The number is the last one logged and may lag behind the refusals since. The bound tells a
    // page that waits between its tries from one that asks again at once.
    EXPECT_LT(refusals(), 8) << "the page asks again only now and then";
}

TEST_F(WebBridge, RefusedInputGivesItsNumberAndStartsNothing) {
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    // The rows run from top to bottom on one control and build on each other. The first start_sign
    // fails for want of a DocID; once D1 is set, the next two fail with 18 because of their
    // documents. That the last one gives 18 too shows that a refused start keeps the DocID.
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
    // Checked after the whole table, so it covers all three starts.
    EXPECT_FALSE(running_reader());
    // An argument of the wrong type is thrown as an error in the script, unlike a value out of
    // range, which comes back as a number.
    EXPECT_THAT(m_browser.run("try { ctl.set_timeout('soon'); } catch (e) { return e.message; }").asString(),
                HasSubstr("must be a long"));
}

// With nothing signed, check_result answers 23 and the result call still gives a well-formed
// answer with -101. Asking for it also clears the request, so the DocID is gone for the start that
// follows.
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

TEST_F(WebBridge, ASignatureDrawnInTheReaderComesBackToThePage) {
    const support::Display display;
    const support::VerificationServer server;
    m_reader.configure("ScriptDevice", "7");
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    // The name has a space and Chinese characters, which must survive the way to the reader and
    // back.
    const Path pdf = contract("合同 一.pdf");

    page.call("set_doc_id('D1')");
    page.call("set_input_pdf(" + js(base64(pdf.native())) + ", 1)");
    ASSERT_EQ(page.call("set_sign_pos(" + field_at(1, 200, 400, 100) + ")"), 0);
    page.call("need_sign_image(1)");
    page.call("pop_and_close(4)");
    ASSERT_EQ(page.call("start_sign()"), 0);
    sign_in_reader(display);
    // Events are counted from 1, and the value 0 says that a result has come. A watch that runs
    // out of time gives 1 instead.
    ASSERT_EQ(page.wait_for_event(1), 0);

    const Json::Value full = decoded(page.call("getSignResult2()"));
    EXPECT_EQ(full["Version"], kSignResultVersion);
    EXPECT_EQ(full["DocID"], "D1");
    const Json::Value& signature = full["SigResult"][0];
    EXPECT_EQ(signature["Result"], "0");
    const Bytes gif = base64_decode(signature["SignImage"].asString());
    const QImage picture = QImage::fromData(gif.data(), static_cast<int>(gif.size()), "GIF");
    ASSERT_FALSE(picture.isNull());
    // The strokes are about twice as wide as high, and the picture must keep that shape. The
    // height expected on the page below follows from it.
    EXPECT_NEAR(double(picture.width()) / picture.height(), 2.0, 0.2);

    // The parameters went with the first call; the file's own text comes back, its image enciphered.
    const Json::Value stored = decoded(page.call("getSignResult2()"));
    // The second call has lost the wish for a plain image, so the same picture comes back
    // enciphered. Deciphering it must give the very bytes of the first call.
    const Bytes enciphered = base64_decode(stored["SigResult"][0]["SignImage"].asString());
    EXPECT_NE(as_text(enciphered).substr(0, 3), "GIF");
    EXPECT_EQ(decrypt_sign_image(enciphered), gif);

    // SignPDF holds the path of the signed file in Base64, not the file itself.
    const Path signed_pdf = platform::native_path(as_text(base64_decode(full["SignPDF"].asString())));
    // With -nocert pdfsig leaves the certificate unjudged, so the output speaks of the signature
    // over the document.
    const support::Finished check = support::run({"pdfsig", "-nocert", signed_pdf});
    EXPECT_THAT(check.output, HasSubstr("Signature is Valid."));
    // The field is a square of 100 with its lower left corner at 200, 400. A picture twice as wide
    // as high fills the width and is 50 high, so its middle lies at 200 + 50 = 250 and 400 + 50 =
    // 450.
    const auto [left, bottom, right, top] = signature_rect(signed_pdf);
    EXPECT_DOUBLE_EQ(right - left, 100);
    EXPECT_NEAR(top - bottom, 50, 3);
    EXPECT_DOUBLE_EQ((left + right) / 2, 250);
    EXPECT_NEAR((bottom + top) / 2, 450, 0.01) << "centred in the field";
}

/// A page of this site and one of another, both listed, each with its control.

TEST_F(WebBridge, OnePageSignsTwiceAndHasThePagesExported) {
    const support::Display display;
    const support::VerificationServer server;
    m_reader.configure("ScriptDevice", "7");
    m_reader.configure("DocDisplayPos", "1");
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    const Path out = support::home() / "导出";
    std::filesystem::create_directories(out);

    // Sets every parameter anew, because fetching the result ends the request and its settings
    // with it. The number of the event is passed in, as events count on over the life of the page:
    // the second signing waits for event 2.
    const auto sign = [&](const std::string& doc_id, int image_kind, Json::ArrayIndex event) {
        page.call("set_doc_id(" + js(doc_id) + ")");
        page.call("set_input_pdf(" + js(base64(contract(doc_id + ".pdf").native())) + ", 1)");
        page.call("set_sign_pos(" + field_at(2, 100, 300, 100) + ")");
        page.call("pop_and_close(4)");
        // The checks below show the two kinds: 1 gives a JPEG for each page, 2 one TIFF with all
        // of them.
        page.call("need_sign_pdf_image(" + std::to_string(image_kind) + ")");
        EXPECT_EQ(page.call("set_out_file_path(" + js(out.native()) + ", 'o')"), 0);
        EXPECT_EQ(page.call("start_sign()"), 0);
        sign_in_reader(display);
        EXPECT_EQ(page.wait_for_event(event), 0);
        return decoded(page.call("getSignResult()"));
    };

    const Json::Value first = sign("第一", 1, 1);
    EXPECT_EQ(first["DocID"], "第一");
    EXPECT_EQ(first["Result"], "0");
    // A superset, since the signed document may lie in the same folder.
    EXPECT_THAT(support::names_in(out), testing::IsSupersetOf({"o_page1.jpg", "o_page2.jpg", "o_page3.jpg"}));
    const QImage exported(QString::fromStdString((out / "o_page2.jpg").native()));
    EXPECT_EQ(exported.width(), 892);
    // The field stands at 100, 300 of a page 595 by 842 points wide and high.
    const double scale = 892.0 / 595;
    // PDF measures up from the bottom and the image down from the top. The field's upper edge is
    // at 300 + 100 = 400 points, so it lies 842 - 400 = 442 points from the top. At a scale of
    // about 1.499 that is row 662, with the left edge and both sides at 149 pixels.
    const QRect field(int(100 * scale), int((842 - 400) * scale), int(100 * scale), int(100 * scale));
    EXPECT_GT(dark_pixels(out / "o_page2.jpg", field), 100) << "the signature shows";
    // The same spot on an unsigned page is blank, so the dark pixels on page 2 come from the
    // signature and not from the text.
    EXPECT_EQ(dark_pixels(out / "o_page1.jpg", field), 0);

    const Json::Value second = sign("第二", 2, 2);
    EXPECT_EQ(second["DocID"], "第二");
    EXPECT_EQ(second["Result"], "0");
    EXPECT_THAT(support::names_in(out), testing::Contains("o.tiff"));
    EXPECT_THAT(support::names_in(out), Not(testing::Contains(testing::EndsWith(".bmp"))));
    // identify numbers the pictures in a file from 0, so [2] is the third.
    EXPECT_THAT(support::run({"identify", out / "o.tiff"}).output, HasSubstr("o.tiff[2]")) << "three pages";
}

/// What a run leaves: files in the test's folders (the browser's own and the signed files apart), processes started
/// from the program folder, and the resident memory of the host, in KiB.
struct Leftovers {
    std::vector<std::string> files;
    // The host runs from that folder too and is counted.
    int processes = 0;
    long host_rss = 0;
};

// Takes one snapshot by walking the test's folders and then /proc. Two snapshots can be compared
// directly, as the paths are relative and sorted.
Leftovers leftovers(const Path& program_folder, const Path& signed_folder, pid_t host) {
    Leftovers seen;
    const Path root = support::home().parent_path();
    // The iterator is stepped by hand because leaving out a folder needs a call on the iterator
    // itself, which a range-based loop would hide.
    for (auto entry = std::filesystem::recursive_directory_iterator(root); entry != decltype(entry)(); ++entry) {
        const std::string name = entry->path().filename().native();
        if (entry->path() == signed_folder || name.find("chrom") != std::string::npos || name == ".pki") {
            entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_directory())
            seen.files.push_back(std::filesystem::relative(entry->path(), root).native());
    }
    // A folder is listed in no fixed order, and the lists are later compared as a whole.
    std::ranges::sort(seen.files);
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::error_code error;
        // Not everything in /proc is a process, and a process may end during the walk. The error
        // code lets such entries be passed over instead of throwing.
        const Path program = std::filesystem::read_symlink(process.path() / "exe", error);
        seen.processes += !error && program.parent_path() == program_folder;
    }
    // The line reads like "VmRSS: 5120 kB". Past the 6 characters of the label, stol skips the
    // blanks and stops at the unit, which gives 5120. If the process is gone the file does not
    // open and the value stays 0.
    std::ifstream status(Path("/proc") / std::to_string(host) / "status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            seen.host_rss = std::stol(line.substr(6));
    return seen;
}

// A soak check, not part of the quick run: build/bin/web_bridge_test --gtest_also_run_disabled_tests
// --gtest_filter='*Soak*' under a display. SOAK_SIGNINGS changes the number of signings.
TEST_F(WebBridge, DISABLED_SoakManySigningsLeaveNoFileProcessOrMemoryBehind) {
    // Give at least 2. The middle sample is taken at half the number, and for 1 that would be
    // signing 0, which does not exist.
    const int signings = std::getenv("SOAK_SIGNINGS") ? std::atoi(std::getenv("SOAK_SIGNINGS")) : 200;
    const support::Display display;
    const support::VerificationServer server;
    m_reader.configure("ScriptDevice", "7");
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    const Path pdf = contract("合同.pdf");
    // Every signing may leave its document here, so the folder is kept out of the count of files.
    const Path out = support::home() / "signed";
    std::filesystem::create_directories(out);

    const Leftovers before = leftovers(m_reader.folder(), out, host.pid());
    // Samples by the number of the signing: with 200 signings these are 1, 100 and 200.
    std::map<int, Leftovers> after;
    for (int i = 1; i <= signings; ++i) {
        page.call("set_doc_id('D" + std::to_string(i) + "')");
        page.call("set_input_pdf(" + js(base64(pdf.native())) + ", 1)");
        page.call("set_sign_pos(" + field_at(1, 200, 400, 100) + ")");
        page.call("pop_and_close(4)");
        page.call("set_out_file_path(" + js(out.native()) + ", 'o')");
        ASSERT_EQ(page.call("start_sign()"), 0) << "signing " << i;
        sign_in_reader(display);
        ASSERT_EQ(page.wait_for_event(i), 0) << "signing " << i;
        ASSERT_EQ(decoded(page.call("getSignResult()"))["Result"], "0") << "signing " << i;
        // The result can arrive before the reader has gone. Without this wait the sample might
        // count a reader that is just ending.
        ASSERT_TRUE(support::wait_until([] { return !running_reader(); })) << "signing " << i;
        if (i == 1 || i == signings / 2 || i == signings) {
            after[i] = leftovers(m_reader.folder(), out, host.pid());
            std::printf("after %d: %zu files, %d processes, host %ld KiB\n", i, after[i].files.size(),
                        after[i].processes, after[i].host_rss);
            // Shows the figures during a long run even when the output goes into a file or a pipe.
            std::fflush(stdout);
        }
    }
    std::printf("before: %zu files, %d processes, host %ld KiB; signed folder: %zu files\n", before.files.size(),
                before.processes, before.host_rss, support::names_in(out).size());

    // The first signing may make what every later one uses (a log, a setting); nothing may pile up after it.
    EXPECT_EQ(after[signings].files, after[1].files);
    EXPECT_EQ(after[signings].processes, before.processes) << "only the host";
    // Allocators keep some memory; growth in proportion to the signings is what a leak looks like.
    const long first_half = after[signings / 2].host_rss - after[1].host_rss;
    // A steady leak grows about as much in both halves and so fails the check. If the host grew by
    // 6000 KiB in the first half, the second must stay under 3000. The floor of 2048 KiB keeps
    // small swings from failing a host that hardly grew.
    const long second_half = after[signings].host_rss - after[signings / 2].host_rss;
    EXPECT_LT(second_half, std::max(first_half / 2, 2048L)) << "KiB that the host grew in the second half";
}

// Two requests go to one reader, and the second has a limit of 2 seconds. When that runs out, the
// reader that holds the request must end, while a process of the same program name from another
// folder lives on.
TEST_F(WebBridge, ATimedOutWatchEndsTheReaderThatTookItsRequestAndNoOtherProcess) {
    const Path decoy_program = support::home() / "decoy" / "InkDesk";
    std::filesystem::create_directories(decoy_program.parent_path());
    // A copy of sleep under the name InkDesk: whoever chose the process to end by its name alone
    // would hit this one as well.
    std::filesystem::copy_file("/bin/sleep", decoy_program);
    Child decoy({decoy_program, "600"});
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");

    const auto request = [&](const std::string& doc_id) {
        page.call("set_doc_id(" + js(doc_id) + ")");
        page.call("set_input_pdf(" + js(base64(contract(doc_id + ".pdf").native())) + ", 1)");
        page.call("set_sign_pos(" + field_at(1, 100, 100, 100) + ")");
    };
    // The first request's reader is still open when the second comes, and takes that one over.
    request("T0");
    ASSERT_EQ(page.call("start_sign()"), 0);
    // The reader has to be up before the second request, or that request would have no open reader
    // to take it over.
    ASSERT_TRUE(support::wait_until([] { return running_reader().has_value(); }));
    const pid_t reader = *running_reader();
    request("T1");
    // Set after the first start, so the limit belongs to the second request.
    EXPECT_EQ(page.call("set_timeout(2)"), 0);
    // Taken before the start, so the measured time cannot come out shorter than the watch really
    // lasted.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(page.call("start_sign()"), 0);
    EXPECT_TRUE(support::wait_until([&] { return m_reader.log().find("T1.pdf") != std::string::npos; }));
    // The same pid shows that the second document went to the open reader and that no new one was
    // started.
    EXPECT_EQ(running_reader(), reader);
    EXPECT_EQ(page.wait_for_event(1), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_TRUE(support::wait_until([] { return !running_reader(); })) << "the idle reader was ended";
    EXPECT_TRUE(decoy.process().running());
    // Two starts but one event: the first watch gave way to the second without a word.
    EXPECT_EQ(page.events().size(), 1u) << "the first request's watch ended with it";
    EXPECT_EQ(page.call("start_sign()"), 251723780) << "a watch that gives up ends the request";
}

TEST_F(WebBridge, ADocumentNameReachesTheReaderAsOneArgument) {
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    const Path victim = support::write_file("victim.pdf", "keep me");
    // Set between quotes in a single command line, this name would close the quotes itself and
    // fall into three parts: a path ending in a, the option -ini and the file victim.pdf. The log
    // must show the path whole, and the file of that name must keep its content.
    const Path pdf = contract(R"(a" -ini "victim.pdf)");

    page.call("set_doc_id('Q1')");
    page.call("set_input_pdf(" + js(base64(pdf.native())) + ", 1)");
    ASSERT_EQ(page.call("start_sign()"), 0);
    EXPECT_TRUE(
        support::wait_until([&] { return m_reader.log().find("open file = " + pdf.native()) != std::string::npos; }));
    page.call("stop_sign()");
    EXPECT_TRUE(support::wait_until([] { return !running_reader(); }));
    EXPECT_EQ(as_text(support::read_bytes(victim)), "keep me");
    EXPECT_EQ(page.events().size(), 0u) << "a stopped watch says nothing";
}

// Nobody draws here: the document goes to the server as it is. Counting the submissions shows that
// reading the result again does not send it a second time.
TEST_F(WebBridge, SigningOnTheServerSubmitsOnceAndAnswersWithThatSubmission) {
    const support::VerificationServer server;
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    ASSERT_EQ(page.make(), "made");
    const Path pdf = contract("服务器.pdf");
    // Both rounds use the same document and the same T1, so what differs in their answers comes
    // from the certificate removed in between.
    const auto sign_on_server = [&](const std::string& doc_id, Json::ArrayIndex event) {
        page.call("set_doc_id(" + js(doc_id) + ")");
        page.call("need_client_sign(0)");
        EXPECT_EQ(page.call("sign_pdf_on_server('T1')"), 0);
        page.call("set_input_pdf(" + js(base64(pdf.native())) + ", 1)");
        EXPECT_EQ(page.call("start_sign()"), 0);
        EXPECT_EQ(page.wait_for_event(event), 0);
        return decoded(page.call("getSignResult()"));
    };

    const Json::Value signed_there = sign_on_server("S1", 1);
    EXPECT_EQ(signed_there["DocID"], "S1");
    EXPECT_EQ(signed_there["Result"], "0");
    EXPECT_EQ(signed_there["Reason"], "submit pdf successfully");
    // The first call has already ended the request, and this one must still find the answer.
    EXPECT_EQ(decoded(page.call("getSignResult2()")), signed_there) << "the stored answer, not a second submission";
    ASSERT_EQ(support::VerificationServer::submissions().size(), 1u);
    // The server got the bytes of the file unchanged.
    EXPECT_EQ(support::VerificationServer::submissions()[0].pdf, support::read_bytes(pdf));

    // Without the certificate the submission fails before anything reaches the server. The event
    // is 0 all the same: it says that an answer is there, and the answer's Result tells how it
    // went.
    ASSERT_TRUE(platform::remove_file(platform::config_folder() / "serverCert.der"));
    const Json::Value refused = sign_on_server("S2", 2);
    EXPECT_EQ(refused["Result"], "234946569");
    EXPECT_EQ(refused["Reason"], "vemo svs submit data is null");
    EXPECT_EQ(support::VerificationServer::submissions().size(), 1u);
}

// Goes through the states one by one, with blocks that bring the server and the cameras up and
// take them down again. The order of the blocks is the order of the states, so moving a line
// changes which number is right.
TEST_F(WebBridge, TheEnvironmentCheckNamesWhatIsNotReady) {
    sim::device_folder();
    BridgeHost host(m_reader.folder(), {m_site.origin()});
    Page page(m_browser, m_site, host.address());
    // Makes the control anew each time, so no check can lean on what an earlier one found.
    const auto check = [&] {
        EXPECT_EQ(page.make("clsid:FE0841AA-886D-497D-AF35-74D2D3B125CC"), "made");
        return page.call("QuillorCheck()");
    };
    {
        const support::VerificationServer server;
        EXPECT_EQ(check(), -10001) << "no camera";
        // Busy through its last argument. It goes away with the block, so the camera made next is
        // the one that is found.
        const sim::Camera busy("camera", "Simulated Camera", {sim::CameraFrame::scene(64, 48)}, true);
        EXPECT_EQ(check(), -10004);
    }
    // Lives to the end of the test, so the numbers from here on come from the service and the
    // certificate.
    const sim::Camera camera("camera", "Simulated Camera", {sim::CameraFrame::scene(64, 48)});
    {
        const support::VerificationServer server;
        EXPECT_EQ(check(), 0);
    }
    EXPECT_EQ(check(), 13) << "the host answers, the service does not";
    {
        const support::VerificationServer server({"--script", "100:301000404"});
        EXPECT_EQ(check(), 16);
    }
    // No service runs now either, yet the answer is 3 and not 13: a missing certificate is
    // reported ahead of a service that does not answer.
    ASSERT_TRUE(platform::remove_file(platform::config_folder() / "serverCert.der"));
    EXPECT_EQ(check(), 3);
    // The log has gathered the lines of all checks so far, so one reading finds the busy camera,
    // the service that was reached and the missing certificate.
    EXPECT_THAT(support::read_log(get_log_folder({}) / "QuillorEnvCheck.log"),
                AllOf(HasSubstr("Error### MHQMediahostWindow openCamera error. ret = -10004"),
                      HasSubstr("后台服务检测成功"), HasSubstr("error### serverCert.der is NOT exist.")));
}

// Drives the example page as a user would, through its own buttons and fields. It is no fixture
// test, so it sets up its own reader, page server, host and browser.
TEST(WebExample, ChecksTheEnvironmentAndHasTheChosenFileSigned) {
    const support::Display display;
    const support::VerificationServer server;
    const sim::Camera camera("camera", "Simulated Camera", {sim::CameraFrame::scene(64, 48)});
    Reader reader;
    reader.configure("ScriptDevice", "7");
    reader.configure("AutoVerifyMsg", "0");
    const PageServer site({support::source_folder() / "docs" / "web-example"});
    BridgeHost host(reader.folder(), {site.origin()});
    Browser browser;
    browser.open(site.origin() + "/");
    Json::Value arguments;
    arguments.append(host.address());
    // The host's address differs from run to run, so the page has to be told before the first
    // button is pressed.
    browser.run("WebBridge.configure({host: arguments[0]});", arguments);
    const auto status = [&] { return browser.run("return document.getElementById('status').textContent;").asString(); };

    browser.run("document.getElementById('check').click();");
    // Read without waiting, as the check is over when the click returns. Signing goes on after its
    // click, so the states below are polled.
    EXPECT_EQ(status(), "环境正常，可以签名。");

    browser.choose_file("#pdf", contract("示例.pdf"));
    browser.run("document.getElementById('sign').click();");
    EXPECT_TRUE(support::wait_until([&] { return status() == "请在墨痕签中签名……"; })) << status();
    // The page chose this number itself; it is needed below to provoke the clash and to recognise
    // the result.
    const std::string doc_id = browser.run("return document.getElementById('docid').value;").asString();
    EXPECT_THAT(doc_id, testing::StartsWith("DEMO-"));

    // A second load of the page, as in a second tab, has a number of its own; given the first's, it is told why
    // it cannot start while the first waits.
    Browser second;
    second.open(site.origin() + "/");
    second.run("WebBridge.configure({host: arguments[0]});", arguments);
    EXPECT_NE(second.run("return document.getElementById('docid').value;").asString(), doc_id);
    Json::Value same_number;
    // Overwrites the second page's own number, so that both ask for the result of the same
    // document number.
    same_number.append(doc_id);
    second.run("document.getElementById('docid').value = arguments[0];", same_number);
    second.choose_file("#pdf", contract("示例.pdf"));
    second.run("document.getElementById('sign').click();");
    EXPECT_TRUE(support::wait_until([&] {
        return second.run("return document.getElementById('status').textContent;").asString() ==
               "无法开始签名：文档流水号为空，或另一页面正在等待同一流水号的签名结果。";
    }));

    // The first page still waits and gets its result; the refused start on the second has taken
    // nothing from it.
    sign_in_reader(display);
    EXPECT_TRUE(support::wait_until([&] { return status() == "签名完成。"; })) << status();
    // The width stays 0 until the browser has decoded a picture, so this shows that the image of
    // the signature is a real one.
    EXPECT_TRUE(browser.run("return document.getElementById('image').naturalWidth > 0;").asBool());
    EXPECT_THAT(browser.run("return document.getElementById('result').textContent;").asString(),
                HasSubstr(R"("DocID": ")" + doc_id + '"'));
}

}  // namespace
