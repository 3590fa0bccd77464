// The seal extension in the real word processor, driven from outside as a person would drive it.

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/base64.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"

namespace {

namespace fs = std::filesystem;
using platform::Path;
using testing::HasSubstr;
using testing::StartsWith;

constexpr char kOffice[] = "/usr/lib/libreoffice/program/";
constexpr char kReport[] = "打开文档验证结果：";
constexpr char kSealed[] = "完成签章（计时用）：";
/// The word processor's own notice when someone types into protected text.
constexpr char kProtectedNotice[] = "^Read-Only Content$";

/// The word processor with the seal extension, in an office profile of its own.
class Writer {
public:
    Writer() {
        char folder[] = "/tmp/vemo-writer-test.XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no folder for the office profile");
        m_folder = folder;
        chmod(folder, 0755);
        const Path package = m_folder / "VemoSeal.oxt";
        fs::copy_file(support::built_program_folder() / "VemoSeal.oxt", package);
        chmod(package.c_str(), 0644);
        // The office suite installs no extension of a user's own for root, so another user does it.
        std::vector<std::string> install = {std::string(kOffice) + "unopkg", "add", profile_option(), package};
        if (geteuid() == 0) {
            fs::create_directories(m_folder / "profile");
            support::run({"chown", "nobody", m_folder / "profile"});
            install.insert(install.begin(), {"runuser", "-u", "nobody", "--", "env", "-i", "PATH=/usr/bin:/bin",
                                             "HOME=" + m_folder.string()});
        }
        if (const auto installed = support::run(install); installed.status != 0)
            throw std::runtime_error("unopkg: " + installed.errors);
        fs::remove(m_folder / "profile" / ".lock");
    }
    ~Writer() {
        m_calls.clear();
        m_office.reset();
        fs::remove_all(m_folder);
    }

    std::string profile_option() const { return "-env:UserInstallation=file://" + (m_folder / "profile").string(); }

    /// The sample contract, or another flat document, saved in that format.
    Path sample(const std::string& name, const std::string& format,
                const Path& source = support::source_folder() / "tests/eseal/writer/contract.fodt") const {
        const Path flat = support::home() / (name + ".fodt");
        fs::copy_file(source, flat, fs::copy_options::overwrite_existing);
        support::run({std::string(kOffice) + "soffice", profile_option(), "--headless", "--convert-to", format,
                      "--outdir", support::home(), flat});
        return support::home() / (name + "." + format);
    }

    void open(const Path& document) {
        m_office.emplace(std::vector<std::string>{std::string(kOffice) + "soffice", profile_option(), "--norestore",
                                                  "--nologo", document});
        m_window = display.wait_for_window(document.filename().string());
    }

    /// A method of the document's newest seal, as a script calls it. The call ends when the method has, so one that
    /// opens a dialog goes on in the background.
    void call(const std::string& method, bool background = false) {
        auto& call = m_calls.emplace_back(std::vector<std::string>{std::string(kOffice) + "soffice", profile_option(),
                                                                   "service:vemo.seal.TextSealer?" + method});
        if (!background)
            call.wait();
    }

    void press(const std::string& key) const { display.press(m_window, key); }

    /// Presses keys and returns once the word processor has handled them: a script's call could overtake them.
    void press_and_settle(const std::vector<std::string>& keys) const {
        for (const std::string& key : keys)
            press(key);
        press("ctrl+h");
        display.press(display.wait_for_window("^Find and Replace$"), "Escape");
        if (!support::wait_until([&] { return !display.find_window("^Find and Replace$"); }))
            throw std::runtime_error("the search dialog stays open");
    }

    /// Quits; false when the word processor asked whether to save.
    bool quit() {
        press("ctrl+q");
        bool ended = false;
        try {
            m_office->wait();
            ended = true;
        } catch (const std::exception&) {
        }
        m_office.reset();
        m_calls.clear();
        return ended;
    }

    support::Display display;

private:
    Path m_folder;
    std::optional<support::Child> m_office;
    std::vector<support::Child> m_calls;
    std::string m_window;
};

/// The seal line's log, which shows what was verified.
struct SealLog {
    SealLog() { fs::create_directories(platform::state_home() / "vmo_log"); }

    std::string text() const { return support::read_log(platform::state_home() / "vmo_log" / "vemoSign.log"); }
    /// What follows the last line that starts with `label`, once there is one more than `seen`.
    std::string wait_for(const std::string& label, size_t seen = 0) const {
        std::string found;
        const bool appeared = support::wait_until([&] {
            const std::string all = text();
            size_t count = 0;
            for (size_t at = all.find(label); at != std::string::npos; at = all.find(label, at + 1)) {
                ++count;
                found = all.substr(at + label.size());
            }
            return count > seen;
        });
        if (!appeared)
            throw std::runtime_error("the log never said " + label);
        return found;
    }
};

/// Replaces a text in the document's saved XML, as an outside edit does.
void edit_saved(const Path& document, const std::string& part, const std::string& from, const std::string& to) {
    const Path folder = support::home() / "unpacked";
    fs::remove_all(folder);
    ASSERT_EQ(support::run({"unzip", "-q", document, part, "-d", folder}).status, 0);
    std::string xml = to_text(support::read_bytes(folder / part));
    const size_t at = xml.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    xml.replace(at, from.size(), to);
    support::write_file(folder / part, xml);
    ASSERT_EQ(support::run({"sh", "-c", "cd \"$1\" && zip -q \"$2\" \"$3\"", "zip", folder, document, part}).status, 0);
}

/// The signature text of the document's one seal, read from the saved XML: the first field of the seal's stored
/// properties, behind a length of one byte, or 0xFF and two, or 0xFF 0xFFFF and four.
std::string saved_signature_text(const Path& document) {
    const auto unpacked = support::run({"unzip", "-p", document, "content.xml"});
    const std::string marker = "<svg:desc>VEMOSEAL1:";
    const size_t start = unpacked.output.find(marker);
    const size_t end = unpacked.output.find("</svg:desc>", start);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("no seal in the saved document");
    const Bytes stream = base64_decode(unpacked.output.substr(start + marker.size(), end - start - marker.size()));
    const auto little_endian = [&](size_t at, size_t bytes) {
        size_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value |= size_t{stream.at(at + i)} << (8 * i);
        return value;
    };
    size_t at = 1;
    size_t length = stream.at(0);
    if (length == 0xFF) {
        length = little_endian(at, 2);
        at += 2;
        if (length == 0xFFFF) {
            length = little_endian(at, 4);
            at += 4;
        }
    }
    if (at + length > stream.size())
        throw std::runtime_error("a cut seal stream");
    return {stream.begin() + static_cast<std::ptrdiff_t>(at),
            stream.begin() + static_cast<std::ptrdiff_t>(at + length)};
}

}  // namespace

// The signed block is rebuilt here from what the document says and what the rules of a seal make of it, without the
// seal's own readers, and checked by a tool of its own.
TEST(WriterSeal, OpensslVerifiesTheSignatureOverTheBlockRebuiltFromTheDocument) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path flat = support::write_file("short.fodt",
                                          R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
                 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
                 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
  <office:body><office:text><text:p>合同</text:p><text:p>甲方付款</text:p></office:text></office:body>
</office:document>
)");
    const Path document = writer.sample("短合同", "odt", flat);
    writer.open(document);
    writer.call("AddESeal");
    writer.call("SignESeal", true);
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, support::kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed);
    const auto before = fs::last_write_time(document);
    writer.press("ctrl+s");
    ASSERT_TRUE(support::wait_until([&] { return fs::last_write_time(document) != before; }));
    ASSERT_TRUE(writer.quit());

    // Fields: signature, public key, certificate, time, container, stored block. The stored block carries the
    // picture after its second separator; the content before it is what verifying rebuilds.
    const std::vector<std::string> fields = platform::split(saved_signature_text(document), "````");
    ASSERT_EQ(fields.size(), 6U);
    const std::string separator = "[`~]";
    const size_t picture = fields[5].find(separator, separator.size());
    ASSERT_NE(picture, std::string::npos);
    // Paragraphs end in CR; colour runs of the automatic colour count the characters, version 2 skipping the ends;
    // no comments, no text boxes, no note.
    const std::string content = platform::to_gbk("1:;2:合同\r甲方付款\r") + ":ff000000,6;" +
                                ";COMMENTSINFO:" + "\r\n<<TextBox>>" + ";NOTEINFO:" + ";3:";
    const std::string block = separator + content + fields[5].substr(picture);
    const auto checked = support::run({"openssl", "dgst", "-sha256", "-keyform", "DER", "-verify",
                                       support::write_file("public", base64_decode(fields[1])), "-signature",
                                       support::write_file("signature", base64_decode(fields[0]))},
                                      block);
    EXPECT_EQ(checked.output, "Verified OK\n") << checked.errors;
}

TEST(WriterSeal, ASealMadeWithATypedPinVerifiesAfterRestartWithoutTheKeyAndAnEditBreaksIt) {
    const struct {
        const char* format;
        const char* part;
        const char* red;
        const char* other_red;
        const char* comment;
    } formats[] = {{"odt", "content.xml", "#c00000", "#c00001",
                    "<office:annotation><text:p>批注</text:p></office:annotation>第二条"},
                   {"docx", "word/document.xml", "\"C00000\"", "\"C00001\"", nullptr}};
    const SealLog log;
    Writer writer;
    size_t reports = 0;
    size_t sealings = 0;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        auto key = support::with_seal(support::plug_in_key());
        const Path document = writer.sample("采购 合同", f.format);
        writer.open(document);
        writer.call("AddESeal");
        writer.call("SignESeal", true);
        const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
        writer.display.type(pin_dialog, support::kKeyPin);
        writer.display.press(pin_dialog, "Return");
        log.wait_for(kSealed, sealings++);
        const auto before = fs::last_write_time(document);
        writer.press("ctrl+s");
        // The word processor asks whether to keep a format other than its own; its first answer does.
        bool answered = false;
        ASSERT_TRUE(support::wait_until([&] {
            if (const auto question =
                    answered ? std::nullopt : writer.display.find_window("^LibreOffice 7|[Ff]ormat")) {
                writer.display.press(*question, "Return");
                answered = true;
            }
            return fs::last_write_time(document) != before;
        }));
        ASSERT_TRUE(writer.quit());

        key.pull_out();
        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith("文档中共有1个签章!全部验证成功!"));
        writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
        EXPECT_TRUE(writer.quit()) << "verifying leaves nothing to save";

        // Outside edits of the saved XML: a character, one outside GBK, a colour and, where it is one part, a comment.
        std::vector<std::pair<std::string, std::string>> edits = {
            {"第二条", "第三条"}, {"甲方：", "甲方\U0001F600："}, {f.red, f.other_red}};
        if (f.comment)
            edits.emplace_back("第二条", f.comment);
        for (const auto& [from, to] : edits) {
            SCOPED_TRACE(from);
            const Path edited = support::home() / (std::string("改过的合同.") + f.format);
            fs::copy_file(document, edited, fs::copy_options::overwrite_existing);
            edit_saved(edited, f.part, from, to);
            writer.open(edited);
            EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith("文档中共有1个签章!全部验证失败!"));
            writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
            ASSERT_TRUE(writer.quit());
        }
    }
}

TEST(WriterSeal, ASelectionSealSurvivesEditsOutsideItsBookmarkOnly) {
    auto key = support::with_seal(support::plug_in_key());
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignSupportSelect", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("选定 内容", "odt");
    writer.open(document);
    writer.call("AddESeal");
    writer.press_and_settle({"ctrl+Home", "shift+End"});
    writer.call("SignESeal", true);
    // 发现文档中有选中内容，是否对选中内容签章? Then the key asks for its PIN as it signs.
    writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, support::kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed);
    const auto before = fs::last_write_time(document);
    writer.press("ctrl+s");
    ASSERT_TRUE(support::wait_until([&] { return fs::last_write_time(document) != before; }));
    ASSERT_TRUE(writer.quit());

    const struct {
        const char* from;
        const char* to;
        const char* verdict;
    } edits[] = {
        {"签订日期", "签署日期", "全部验证成功!"},
        {"采购合同", "采买合同", "全部验证失败!"},
    };
    size_t reports = 0;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.from);
        const Path edited = support::home() / "改过的选定内容.odt";
        fs::copy_file(document, edited, fs::copy_options::overwrite_existing);
        edit_saved(edited, "content.xml", e.from, e.to);
        writer.open(edited);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(std::string("文档中共有1个签章!") + e.verdict));
        EXPECT_THAT(log.text(), HasSubstr("对原选定区域中文字内容"));
        writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
        ASSERT_TRUE(writer.quit());
    }
}

TEST(WriterSeal, ACellSealSurvivesEditsOutsideItsCellOnly) {
    auto key = support::with_seal(support::plug_in_key());
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignSupportCell", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("单元格", "odt");
    writer.open(document);
    writer.press_and_settle({"ctrl+End", "Up"});
    writer.call("AddESeal");
    writer.call("SignESeal", true);
    // 发现签章控件位于单元格内……是否对签章所在单元格内容签章? Then the key asks for its PIN as it signs.
    writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, support::kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed);
    const auto before = fs::last_write_time(document);
    writer.press("ctrl+s");
    ASSERT_TRUE(support::wait_until([&] { return fs::last_write_time(document) != before; }));
    ASSERT_TRUE(writer.quit());

    const struct {
        const char* from;
        const char* to;
        const char* verdict;
    } edits[] = {
        {"第二条", "第三条", "全部验证成功!"},
        {"（盖章）", "（签字）", "全部验证失败!"},
    };
    size_t reports = 0;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.from);
        const Path edited = support::home() / "改过的单元格.odt";
        fs::copy_file(document, edited, fs::copy_options::overwrite_existing);
        edit_saved(edited, "content.xml", e.from, e.to);
        writer.open(edited);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(std::string("文档中共有1个签章!") + e.verdict));
        EXPECT_THAT(log.text(), HasSubstr("对印章所在单元格中文字内容"));
        writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
        ASSERT_TRUE(writer.quit());
    }
}

TEST(WriterSeal, ATrackedDeletionBreaksTheSeal) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("修订", "odt");
    writer.open(document);
    writer.call("AddESeal");
    writer.call("SignESeal", true);
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, support::kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed);
    const auto before = fs::last_write_time(document);
    writer.press("ctrl+s");
    ASSERT_TRUE(support::wait_until([&] { return fs::last_write_time(document) != before; }));
    ASSERT_TRUE(writer.quit());

    // "第二条" deleted with changes recorded: it still stands in the document, struck through.
    edit_saved(document, "content.xml", "第二条", "<text:change text:change-id=\"ct1\"/>");
    edit_saved(document, "content.xml", "<office:text>",
               "<office:text><text:tracked-changes><text:changed-region xml:id=\"ct1\" text:id=\"ct1\">"
               "<text:deletion><office:change-info><dc:creator>李四</dc:creator>"
               "<dc:date>2026-12-28T10:00:00</dc:date></office:change-info><text:p>第二条</text:p></text:deletion>"
               "</text:changed-region></text:tracked-changes>");
    writer.open(document);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证失败!"));
}

TEST(WriterSeal, AutomaticProtectionBlocksTypingAfterReopeningInBothFormats) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"AutoProtectDocument", 1U}}));
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)"));
    const SealLog log;
    Writer writer;
    size_t reports = 0;
    size_t sealings = 0;
    for (const char* format : {"odt", "docx"}) {
        SCOPED_TRACE(format);
        auto key = support::with_seal(support::plug_in_key());
        const Path document = writer.sample("保护", format);
        writer.open(document);
        writer.call("AddESeal");
        writer.call("SignESeal", true);
        const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
        writer.display.type(pin_dialog, support::kKeyPin);
        writer.display.press(pin_dialog, "Return");
        log.wait_for(kSealed, sealings++);
        const auto before = fs::last_write_time(document);
        writer.press("ctrl+s");
        bool answered = false;
        ASSERT_TRUE(support::wait_until([&] {
            if (const auto question =
                    answered ? std::nullopt : writer.display.find_window("^LibreOffice 7|[Ff]ormat")) {
                writer.display.press(*question, "Return");
                answered = true;
            }
            return fs::last_write_time(document) != before;
        }));
        ASSERT_TRUE(writer.quit());

        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith("文档中共有1个签章!全部验证成功!"));
        writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
        // Typing into the protected text is refused with a notice, and leaves nothing to save.
        writer.press_and_settle({"ctrl+Home"});
        writer.press("x");
        writer.display.press(writer.display.wait_for_window(kProtectedNotice), "Return");
        EXPECT_TRUE(writer.quit()) << "typing changed the protected document";

        // Neither the protection password nor the PIN is in the saved document or in the log.
        const auto password = platform::secrets::text("DocumentProtectionPassword");
        ASSERT_TRUE(password);
        const std::string saved = support::run({"unzip", "-p", document}).output + log.text();
        for (const std::string& secret : {to_text(password->view()), std::string(support::kKeyPin)})
            EXPECT_EQ(saved.find(secret), std::string::npos) << secret;
    }
}

TEST(WriterSeal, ASecondSignerWithPicturesSignedLeavesTheFirstSealAsItWas) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignPicInfo", 1U}}));
    const SealLog log;
    Writer writer;
    const struct {
        const char* name;
        bool edit_between;
        const char* report;
    } cases[] = {
        {"nothing between the seals", false, "文档中共有2个签章!全部验证成功!"},
        {"an edit between the seals", true, "文档中共有2个签章!1个签章验证成功，1个签章验证失败!"},
    };
    size_t reports = 0;
    size_t sealings = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path document = writer.sample(c.edit_between ? "两次盖章 改" : "两次盖章", "odt");
        writer.open(document);
        for (const auto type : {support::KeyType::kRsa, support::KeyType::kSm2}) {
            const auto key = support::with_seal(support::plug_in_key(type));
            writer.call("AddESeal");
            writer.call("SignESeal", true);
            const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
            writer.display.type(pin_dialog, support::kKeyPin);
            writer.display.press(pin_dialog, "Return");
            log.wait_for(kSealed, sealings++);
            key.pull_out();
            if (c.edit_between && type == support::KeyType::kRsa)
                writer.press_and_settle({"ctrl+End", "x"});
        }
        const auto before = fs::last_write_time(document);
        writer.press("ctrl+s");
        ASSERT_TRUE(support::wait_until([&] { return fs::last_write_time(document) != before; }));
        ASSERT_TRUE(writer.quit());

        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(c.report));
        writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
        ASSERT_TRUE(writer.quit());
    }
}

TEST(WriterSeal, ASwappedSealImageIsRedrawnFromTheSignedPicture) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("换图", "odt");
    writer.open(document);
    writer.call("AddESeal");
    writer.call("SignESeal", true);
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, support::kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed);
    auto before = fs::last_write_time(document);
    writer.press("ctrl+s");
    ASSERT_TRUE(support::wait_until([&] { return fs::last_write_time(document) != before; }));
    ASSERT_TRUE(writer.quit());

    // Another picture in the seal's place: one pixel, stored under the seal picture's own name.
    const Bytes swapped = base64_decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    const std::string listing = support::run({"unzip", "-Z1", document}).output;
    const size_t at = listing.find("Pictures/");
    ASSERT_NE(at, std::string::npos);
    const std::string part = listing.substr(at, listing.find('\n', at) - at);
    const Path folder = support::home() / "swapped";
    fs::create_directories(folder / "Pictures");
    support::write_file(folder / part, swapped);
    ASSERT_EQ(support::run({"sh", "-c", "cd \"$1\" && zip -q \"$2\" \"$3\"", "zip", folder, document, part}).status, 0);

    writer.open(document);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证成功!"));
    writer.display.press(writer.display.wait_for_window("VEMO电子签章"), "Return");
    before = fs::last_write_time(document);
    writer.press("ctrl+s");
    ASSERT_TRUE(support::wait_until([&] { return fs::last_write_time(document) != before; }));
    ASSERT_TRUE(writer.quit());
    const std::string now = support::run({"sh", "-c", "unzip -p \"$1\" 'Pictures/*'", "unzip", document}).output;
    EXPECT_EQ(now.find(to_text(swapped)), std::string::npos) << "the swapped picture is still shown";
    EXPECT_FALSE(now.empty());
}
