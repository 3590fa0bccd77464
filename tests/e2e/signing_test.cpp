/*
 * Signs PDF files as a person would, with strokes drawn in the reader's dialog, and checks the
 * outcome with pdfsig, qpdf and openssl. The Signing fixture holds a display, a verification
 * server, a reader and a pen that works on the display and the reader; tests that need several
 * sessions or other settings make further readers. The usual path is to open a request, sign the
 * field, let the reader end and only then read its result file. kRequest signs the input file in
 * place, so tests that compare before and after keep a copy or the original bytes.
 */
#include <gmock/gmock.h>

#include <QImage>
#include <algorithm>
#include <csignal>

#include "common/base64.h"
#include "common/sign_result.h"
#include "platform/folders.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pen.h"
#include "support/sample_pdf.h"
#include "support/verification_server.h"

namespace {

using platform::Path;
using support::Reader;
using testing::AllOf;
using testing::HasSubstr;

// With PopAndClose at 4 the reader ends by itself after signing, which finished() and
// signed_by_hand() rely on. Other code edits this text: request_with() inserts after the opening
// brace, and one test replaces "PopAndClose":"4" literally, so both must keep their form.
constexpr char kRequest[] =
    R"({"DocID":"D1","PopAndClose":"4","GetSignImage":"true","SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1",
    "SigLeft":"100","SigBottom":"200","SigWidth":"120","SigHeight":"60"}}]})";

Path contract(const Path& name = "合同.pdf") {
    return support::SamplePdf{std::vector(3, support::SamplePage().text(100, 500, "Signed"))}.save(name);
}

/// The page as pdftoppm paints it at 72 pixels to the inch, so that a pixel is a point.
QImage painted(const Path& pdf, int page = 1) {
    const Path stem = support::home() / "painted";
    const std::string number = std::to_string(page);
    // With -singlefile the output is named just stem.png, without a page number. Each call
    // overwrites the picture of the one before, which does no harm because the image is loaded
    // before the function returns.
    const support::Finished run =
        support::run({"pdftoppm", "-png", "-r", "72", "-singlefile", "-f", number, "-l", number, pdf, stem});
    if (run.status != 0)
        throw std::runtime_error(run.errors);
    return QImage(QString::fromStdString(stem.native() + ".png"));
}

/// Where the two pictures differ, in points from the top left corner.
QRect changed_area(const QImage& before, const QImage& after) {
    // Starts as a null rectangle, which adds nothing to a union, and grows to the bounding box of
    // the differing pixels. Differences at (100, 590) and (150, 600) give a box of 51 by 11 at
    // (100, 590). Equal pictures leave it null, with a width of 0. Only the part that both
    // pictures share is compared.
    QRect area;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            area |= before.pixel(x, y) != after.pixel(x, y) ? QRect(x, y, 1, 1) : QRect();
    }
    return area;
}

/// What OpenSSL finds in the signature that pdfsig dumps.
std::string signature_structure(const Path& pdf) {
    const Path folder = support::home() / "dumped";
    std::filesystem::create_directories(folder);
    // pdfsig writes its dumps to the working directory, hence the change of folder. The first
    // signature's dump is the document's file name with .sig0 added.
    support::run({"env", "-C", folder, "pdfsig", "-dump", pdf});
    return support::run(
               {"openssl", "pkcs7", "-inform", "DER", "-print", "-in", folder / (pdf.filename().native() + ".sig0")})
        .output;
}

constexpr int kTimeStampRequest = 2101;
// The server script in the resubmission test names the same number, so the two must change
// together.
constexpr int kSubmissionRequest = 3202;

/// The request with these further members.
std::string request_with(std::string_view members) {
    std::string request = kRequest;
    // The members go right after the opening brace and get a comma behind them: "A":"1" gives
    // {"A":"1","DocID":"D1" and so on. They must therefore be neither empty nor end in a comma.
    return request.insert(1, std::string(members) + ",");
}

std::vector<std::string> working_files() {
    std::vector<std::string> found;
    for (const std::string& name : support::names_in(platform::temp_folder())) {
        if (name.ends_with(".tmp"))
            found.push_back(name);
    }
    return found;
}

/// The reader's windows that X shows, its menus among them.
size_t shown_reader_windows() {
    // xdotool prints one window per line, so counting newlines counts windows, and no match gives
    // 0. Callers compare two counts instead of expecting a fixed one.
    const std::string listed = support::run({"xdotool", "search", "--onlyvisible", "--class", "InkDesk"}).output;
    return static_cast<size_t>(std::ranges::count(listed, '\n'));
}

// Gives each test a fresh display, server, reader and pen. The reader is configured here but not
// started, so a test can still change its settings or the server before opening a document.
// Readers that a test makes itself do not get these settings and must set what they need.
class Signing : public testing::Test {
protected:
    Signing() {
        m_reader.configure("ScriptDevice", "7");
        m_reader.configure("DocDisplayPos", "1");
        m_reader.configure("PopWhenExist", "0");
    }

    /// Signs the field of a request that closes the reader, and gives the signed file.
    Path signed_by_hand(const Path& pdf, std::string_view request = kRequest) {
        m_reader.open(pdf, request);
        // The wait that follows ends only because the request makes the reader close after
        // signing; one that keeps it open would leave this hanging until the time runs out.
        m_pen.sign_field();
        EXPECT_EQ(m_reader.wait(), 0);
        EXPECT_EQ(m_reader.result()["SigResult"][0]["Result"], result_code::kSigned) << m_reader.log();
        return m_reader.signed_file();
    }

    /// The result file of a reader that has closed by itself.
    Json::Value finished() {
        // The result file is written as the reader ends, so the wait has to come before the read.
        EXPECT_EQ(m_reader.wait(), 0);
        return m_reader.result();
    }

    const support::Display m_display;
    // Optional, so that a test can stop it and start one with a script. It is declared before the
    // reader and so is destroyed after it.
    std::optional<support::VerificationServer> m_server{std::in_place};
    Reader m_reader;
    // Built from the display and the reader, so it has to be declared after both.
    support::Pen m_pen{m_display, m_reader};
};

TEST_F(Signing, APersonSignsAFieldAndAnOutsideCheckerAgrees) {
    const Path pdf = contract();
    // The reader signs the contract in place, so the unsigned pages must be copied before it opens
    // the file.
    const Path original = support::write_file("original.pdf", support::read_bytes(pdf));
    m_reader.open(pdf, kRequest);
    m_pen.sign_field();

    const Json::Value result = finished();
    ASSERT_EQ(result["SigResult"][0]["Result"], result_code::kSigned) << m_reader.log();
    const Path signed_pdf = m_reader.signed_file();
    const support::Finished checked = support::run({"pdfsig", signed_pdf});
    EXPECT_THAT(checked.output, AllOf(HasSubstr("Signer Certificate Common Name: 张三"),
                                      HasSubstr("Total document signed"), HasSubstr("Signature is Valid.")));
    EXPECT_EQ(support::run({"qpdf", "--check", signed_pdf}).status, 0);
    // The field is 120 by 60 points, with its bottom left corner 100 points from the left and 200 from the bottom.
    // Smoothing may reach the pixel beyond an edge.
    const QRect ink = changed_area(painted(original), painted(signed_pdf));
    // PDF counts from the bottom and the picture from the top. On a page 842 points high, the
    // field's top edge is 200 + 60 = 260 from the bottom, which is row 582. With one pixel of
    // allowance the ink may lie in columns 99 to 220 and rows 581 to 642.
    EXPECT_TRUE(QRect(100, 842 - 260, 120, 60).adjusted(-1, -1, 1, 1).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // More than half of the field's width of 120 must have changed, so a stray mark is not enough.
    EXPECT_GT(ink.width(), 60);

    // The picture of the signature comes enciphered with the user's result key.
    const Bytes sealed = base64_decode(result["SigResult"][0]["SignImage"].asString());
    const auto key = platform::secrets::text(kResultKeySecret);
    // The first 16 bytes are the initialisation vector and the rest is cipher text, so anything of
    // 16 bytes or fewer cannot hold a picture.
    ASSERT_TRUE(key && sealed.size() > 16);
    // openssl takes key and vector in hexadecimal, and the cipher text on its standard input.
    // AES-128 uses 16 bytes of key, so only the first 16 of the secret are passed.
    const support::Finished opened =
        support::run({"openssl", "enc", "-d", "-aes-128-cbc", "-K", to_hex(key->view().first(16)), "-iv",
                      to_hex(ByteView(sealed).first(16))},
                     ByteView(sealed).subspan(16));
    EXPECT_EQ(opened.status, 0) << opened.errors;
    EXPECT_TRUE(opened.output.starts_with("GIF89a"));
}

/// One way of signing: by hand with an event certificate or with a key, with an algorithm, with or without a time
/// stamp.
struct Way {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // characters that GoogleTest allows there, with no spaces.
    const char* name;
    bool by_hand;
    support::KeyType type;
    bool stamped;
};

/// Each way is a test of its own: a reader session under the sanitizers takes a good part of a test's time limit.
class SigningWays : public Signing, public testing::WithParamInterface<Way> {};

TEST_P(SigningWays, EachAlgorithmSignsByHandAndWithAKeyWithOrWithoutATimeStamp) {
    const Way& way = GetParam();
    // This session runs in a reader of its own, and the fixture's reader is never started. The
    // fixture still supplies the display and the verification server.
    Reader reader;
    reader.configure("ScriptDevice", "7");
    reader.configure("PopAndClose", "4");
    const char* algorithm = way.type == support::KeyType::kRsa ? "1" : "2";
    // Signing by hand and signing with a key have separate settings for algorithm and time stamp.
    // Only the pair for the way under test is changed.
    reader.configure(way.by_hand ? "ScriptSigAlg" : "UKeySigAlg", algorithm);
    reader.configure(way.by_hand ? "ScriptTS" : "UKeyTS", way.stamped ? "1" : "0");
    // Plugged in before the reader starts and pulled out only after it has ended, so the key is
    // present for the whole session.
    const std::optional<support::UsbKey> key =
        way.by_hand ? std::nullopt : std::optional(support::plug_in_key(way.type));
    const Path pdf = contract();
    // The request for a key names no field. The stamp goes to the middle of the main window
    // instead, and PopAndClose still makes the reader end.
    reader.open(pdf, way.by_hand ? kRequest : R"({"DocID":"D1","PopAndClose":"4"})");
    const support::Pen pen(m_display, reader);
    if (way.by_hand) {
        pen.sign_field();
    } else {
        // The order is fixed: F9 first, then the click that places the stamp, then the PIN for its
        // dialog.
        m_display.press(reader.main_window(), "F9");
        pen.place_stamp();
        pen.enter_pin();
    }
    EXPECT_EQ(reader.wait(), 0);
    if (key)
        key->pull_out();
    ASSERT_EQ(reader.result()["SigResult"][0]["Result"], result_code::kSigned) << reader.log();
    const Path signed_pdf = reader.signed_file();
    EXPECT_EQ(support::run({"qpdf", "--check", signed_pdf}).status, 0);
    // GoogleTest builds a new fixture for each test, so the server's list holds this session's
    // requests alone. The exact count catches both a missing time stamp and a needless one.
    EXPECT_EQ(std::ranges::count(m_server->requests(), kTimeStampRequest), way.stamped ? 1 : 0);
    // SM2 signatures have a format of their own, which outside checkers do not read.
    if (way.type == support::KeyType::kSm2)
        return;
    EXPECT_THAT(support::run({"pdfsig", signed_pdf}).output, HasSubstr("Signature is Valid."));
    // Checked in both directions: the time stamp attribute must be in the signature when asked for
    // and absent when not.
    EXPECT_EQ(signature_structure(signed_pdf).find("id-smime-aa-timeStampToken") != std::string::npos, way.stamped);
}

// Two ways of signing, two key types, and with or without a time stamp make the eight cases.
INSTANTIATE_TEST_SUITE_P(Ways, SigningWays,
                         testing::Values(Way{"RsaByHand", true, support::KeyType::kRsa, true},
                                         Way{"RsaByHandWithoutATimeStamp", true, support::KeyType::kRsa, false},
                                         Way{"Sm2ByHand", true, support::KeyType::kSm2, true},
                                         Way{"Sm2ByHandWithoutATimeStamp", true, support::KeyType::kSm2, false},
                                         Way{"RsaKey", false, support::KeyType::kRsa, true},
                                         Way{"RsaKeyWithoutATimeStamp", false, support::KeyType::kRsa, false},
                                         Way{"Sm2Key", false, support::KeyType::kSm2, true},
                                         Way{"Sm2KeyWithoutATimeStamp", false, support::KeyType::kSm2, false}),
                         [](const testing::TestParamInfo<Way>& way) { return std::string(way.param.name); });

TEST_F(Signing, ThreeFieldsAreSignedInTurnAndAllStayValid) {
    std::string fields;
    // Listed from the top of the page down. The pen takes the topmost red frame in sight, so this
    // is also the order in which it signs.
    for (const char* bottom : {"650", "500", "350"}) {
        fields += std::string(fields.empty() ? "" : ",") +
                  R"({"Name":"张三","SigPos":{"SignPage":"1","SigLeft":"300",)" + R"("SigBottom":")" + bottom +
                  R"(","SigWidth":"120","SigHeight":"60"}})";
    }
    m_reader.open(contract(), R"({"DocID":"D3","PopAndClose":"4","SigSetting":[)" + fields + "]}");
    for (int field = 0; field < 3; ++field) {
        m_pen.sign_field();
        // The next frame may be looked for only after the signed copy has been loaded again, or
        // the pen could act on the old view. The log keeps its earlier lines, so the number
        // awaited grows: one after the first field, two after the second. After the last field the
        // reader closes by itself and there is nothing to wait for.
        if (field < 2)
            m_reader.wait_for_log("reopen signed file = ", field + 1);
    }

    const Json::Value result = finished();
    ASSERT_EQ(result["SigResult"].size(), 3u) << m_reader.log();
    for (const Json::Value& item : result["SigResult"])
        EXPECT_EQ(item["Result"], result_code::kSigned);
    const std::string report = support::run({"pdfsig", m_reader.signed_file()}).output;
    // Splitting gives one piece more than there are matches, so three valid signatures make 4.
    EXPECT_EQ(platform::split(report, "Signature is Valid.").size(), 4u) << report;
}

TEST_F(Signing, AClickOnASignatureShowsWhoSignedItAndWhen) {
    std::string request = kRequest;
    // The replaced text is 17 characters long. The value 3 is used because the reader has to stay
    // open after signing for the clicks that follow.
    request.replace(request.find(R"("PopAndClose":"4")"), 17, R"("PopAndClose":"3")");
    m_reader.open(contract(), request);
    // Noted before signing, because field() finds its place by the red frame of an unsigned field.
    const support::ScreenRect field = m_pen.field();
    m_pen.sign_field();
    m_reader.wait_for_log("reopen signed file = ");

    // The copy comes up where the person has just signed. A click that comes while the copy is still being laid out
    // finds no signature under it; the person clicks again, and so does the test.
    const support::ScreenPoint centre{field.x + field.width / 2, field.y + field.height / 2};
    ASSERT_TRUE(support::wait_until([&] {
        m_display.click(centre);
        // Each click gets five seconds to bring up the box before the outer wait clicks again.
        return support::wait_until([&] { return m_reader.shows_message_box(); }, std::chrono::seconds(5));
    })) << "no message box for a click on the signature";
    const std::string details = m_reader.message_text(m_display);
    EXPECT_THAT(details, AllOf(testing::StartsWith("文档电子签名验证成功！\n签名人：张三\n"),
                               HasSubstr("本签名已由时间戳认证！"), HasSubstr("时间戳验证成功！")));
    m_display.press(m_reader.message_box(), "Return");

    // The signature's menu shows its certificate: verify the signature, view the certificate.
    ASSERT_TRUE(support::wait_until([&] { return !m_reader.shows_message_box(); }));
    // Counted only once the message box has gone. Were it still among the windows, its closing
    // could hide the opening of the menu and the wait below would see no increase.
    const size_t windows = shown_reader_windows();
    // Button 3 is the right mouse button in X, which opens the menu; the two Downs and Return then
    // pick its second entry.
    m_display.click(centre, 3);
    ASSERT_TRUE(support::wait_until([&] { return shown_reader_windows() > windows; })) << "no menu";
    for (const char* key : {"Down", "Down", "Return"})
        m_display.press(m_reader.main_window(), key);
    m_display.press(m_display.wait_for_window("^证书信息$"), "Return");
    m_reader.close();
}

TEST_F(Signing, WithTheServerDownNothingIsSignedAndNothingIsLeft) {
    // The fixture's server keeps running, but the client settings now point to port 1 on this
    // machine, where no server of the test listens. This must be written before the reader opens
    // the document.
    support::write_file(support::VerificationServer::client_ini(),
                        "[QuillorClient]\nSVSApplicationName=InkDesk\nServerHost=tcp://127.0.0.1:1\n");
    const Path pdf = contract();
    const Bytes original = support::read_bytes(pdf);
    m_reader.open(pdf, kRequest);
    m_pen.sign_field();
    // Reading the text leaves the box open, so it still has to be dismissed with Return before the
    // reader can be closed.
    EXPECT_EQ(m_reader.message_text(m_display), "无法获取证书，可能与墨痕签服务器连接有问题！");
    m_display.press(m_reader.message_box(), "Return");
    m_reader.close();

    EXPECT_EQ(m_reader.result()["SigResult"][0]["Result"], result_code::kCertificateRequestFailed);
    EXPECT_TRUE(support::read_bytes(pdf) == original);
    EXPECT_THAT(working_files(), testing::IsEmpty());
}

TEST_F(Signing, AFileThatTheSignatureLibraryRefusesStaysAsItWas) {
    // The reader can show this encrypted file and its field can be signed by hand; the refusal
    // comes only when the signature library parses it.
    const Path pdf = support::SamplePdf{{support::SamplePage()}}.save_encrypted("locked.pdf", {"", "owner", "256"});
    const Bytes original = support::read_bytes(pdf);
    m_reader.open(pdf, kRequest);
    m_pen.sign_field();
    EXPECT_EQ(m_reader.message_text(m_display), "签名失败，详细错误信息请参考日志！");
    m_display.press(m_reader.message_box(), "Return");
    m_reader.close();

    EXPECT_TRUE(support::read_bytes(pdf) == original);
    EXPECT_THAT(m_reader.log(), HasSubstr("parseDoc failed, rv = 108 (文档使用了不支持的加密算法!)"));
    // Any result but success will do here; the precise cause is pinned by the log line above.
    EXPECT_NE(m_reader.result()["SigResult"][0]["Result"], result_code::kSigned);
    EXPECT_THAT(working_files(), testing::IsEmpty());
}

TEST_F(Signing, AnOutputPlaceThatCannotBeWrittenKeepsTheInputAndFailsTheResult) {
    // An ordinary file stands where the output folder should be, so no file can be created beneath
    // it whatever rights the test runs with.
    const Path not_a_folder = support::write_file("not a folder", "");
    const Path pdf = contract();
    const Bytes original = support::read_bytes(pdf);
    m_reader.open(pdf, request_with(R"("IsDelete":"true","GetPDFImage":"1","OutFilePath":{"Path":")" +
                                    base64_encode(not_a_folder.native()) + R"(","BaseName":"out"})"));
    m_pen.sign_field();

    const Json::Value result = finished();
    EXPECT_NE(result["SigResult"][0]["Result"], result_code::kSigned);
    // The request asks for IsDelete, yet the input must survive byte for byte when its signed copy
    // could not be written.
    EXPECT_TRUE(support::read_bytes(pdf) == original);
    // Pages that could not be written there are not reported either.
    EXPECT_EQ(result["ExpDocImage"].size(), 0u);
}

TEST_F(Signing, AReaderKilledWhileSigningLeavesTheOldDocumentOrTheNewOne) {
    // The empty entry kills the reader as soon as the signature is confirmed; the other two wait
    // for a log line and so strike at later stages.
    for (const char* moment : {"", "Client sign is successful", "Received close signed doc message"}) {
        Reader reader;
        reader.configure("ScriptDevice", "7");
        const Path pdf = contract();
        const Bytes original = support::read_bytes(pdf);
        reader.open(pdf, kRequest);
        support::Pen(m_display, reader).sign_field();
        if (*moment)
            reader.wait_for_log(moment);
        // SIGKILL cannot be caught, so the reader gets no chance to tidy up and the file stays as
        // the last write left it.
        reader.child().process().send_signal(SIGKILL);
        reader.wait();

        // Untouched bytes are a good outcome. Any other content has to be a complete PDF with a
        // valid signature, so a half-written file fails the test.
        if (support::read_bytes(pdf) == original)
            continue;
        EXPECT_EQ(support::run({"qpdf", "--check", pdf}).status, 0) << moment;
        EXPECT_THAT(support::run({"pdfsig", pdf}).output, HasSubstr("Signature is Valid.")) << moment;
    }
}

TEST_F(Signing, ASubmissionIsSentAgainAfterABusyServerAndHoldsTheSignedFile) {
    m_server.reset();
    // The script lists three answers to request 3202: 301000402 twice, then 0. The reader must
    // therefore send the submission three times, and only one is kept in the end.
    m_server.emplace(std::vector<std::string>{"--script", "3202:301000402,301000402,0"});
    m_reader.open(contract(), request_with(R"("Server":{"IsSync":"true"})"));
    m_pen.sign_field();

    const Json::Value result = finished();
    EXPECT_EQ(result["SigResult"][0]["Result"], result_code::kSigned) << m_reader.log();
    EXPECT_EQ(std::ranges::count(m_server->requests(), kSubmissionRequest), 3);
    const auto submissions = support::VerificationServer::submissions();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_TRUE(submissions[0].pdf == support::read_bytes(m_reader.signed_file()));
}

TEST_F(Signing, PagesAreExportedAsOneJpegEachOrAsOneTiffWithTheSignatureOnThem) {
    const Path pdf = contract();
    // Each turn needs an unsigned input, and the first one signs its file in place.
    const Path copy = support::write_file("copy.pdf", support::read_bytes(pdf));
    for (const auto& [type, path] : {std::pair("1", pdf), std::pair("2", copy)}) {
        Reader reader;
        reader.configure("ScriptDevice", "7");
        reader.open(path, request_with(std::string(R"("GetPDFImage":")") + type + "\""));
        support::Pen(m_display, reader).sign_field();
        EXPECT_EQ(reader.wait(), 0);

        const Json::Value images = reader.result()["ExpDocImage"];
        // Content holds the base64 form of a file's path, not the picture itself.
        const auto file_of = [&](int index) {
            return std::string(as_text(base64_decode(images[index]["Content"].asString())));
        };
        if (std::string_view(type) == "2") {
            ASSERT_EQ(images.size(), 1u) << reader.log();
            EXPECT_EQ(images[0]["PageCount"], 3);
            // identify prints a line for each frame, and the split gives one piece more than the
            // matches: three pages make 4.
            const std::string frames = support::run({"identify", file_of(0)}).output;
            EXPECT_EQ(platform::split(frames, "TIFF").size(), 4u) << frames;
            continue;
        }
        ASSERT_EQ(images.size(), 3u) << reader.log();
        // The field's area, in the pictures' pixels, holds ink on the signed page only.
        const auto inked = [&](int page) {
            const QImage picture(QString::fromStdString(file_of(page - 1)));
            EXPECT_TRUE(file_of(page - 1).ends_with("_page" + std::to_string(page) + ".jpg"));
            // Pixels per point, for a page 595 points wide. A picture 1190 pixels wide gives 2, so
            // the field is searched in rows 1164 to 1283 and columns 200 to 439. The limits 582
            // and 642 are the field's edges counted from the top of the page.
            const double scale = picture.width() / 595.0;
            int dark = 0;
            for (int y = static_cast<int>(582 * scale); y < static_cast<int>(642 * scale); ++y) {
                for (int x = static_cast<int>(100 * scale); x < static_cast<int>(220 * scale); ++x)
                    dark += qGray(picture.pixel(x, y)) < 128;
            }
            return dark;
        };
        // More than 100 dark pixels on page 1 rule out specks, while page 2 must have none in the
        // same place.
        EXPECT_GT(inked(1), 100);
        EXPECT_EQ(inked(2), 0);
    }
}

TEST_F(Signing, AReopenedDocumentIsVerifiedInAnyTimeZoneAndAChangedByteIsFound) {
    const Path signed_pdf = signed_by_hand(contract());
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        // Set before the reader starts, because a child takes over the environment of its parent.
        // The zones lie on both sides of UTC, so a signing time read as local time would be off in
        // either direction.
        setenv("TZ", zone, 1);
        Reader reader;
        reader.open(signed_pdf, "{}");
        EXPECT_EQ(reader.message_text(m_display), "文档中包含1个签名，所有签名验证成功！") << zone;
        m_display.press(reader.message_box(), "Return");
        reader.close();
    }
    unsetenv("TZ");

    // The replacement has the same 14 characters, so no offset in the file and no range covered by
    // the signature moves. The document still opens, and only the check of its content can fail.
    std::string content = to_text(support::read_bytes(signed_pdf));
    // "Signed" becomes "Sigoed".
    content.replace(content.find("<5369676E6564>"), 14, "<5369676F6564>");
    Reader reader;
    reader.open(support::write_file("changed.pdf", content), "{}");
    EXPECT_EQ(reader.message_text(m_display), "文档中包含1个签名，所有签名验证失败！");
    m_display.press(reader.message_box(), "Return");
    reader.close();
}

}  // namespace
