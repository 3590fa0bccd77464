// A forger can make a key and a certificate of any name in a minute. The reader trusts a signer only through the
// authorities that the user trusts, and pdfsig, told to trust the same ones, agrees.

#include <gmock/gmock.h>

#include "common/base64.h"
#include "common/sign_result.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pdf_signing.h"
#include "support/pen.h"
#include "support/sample_pdf.h"
#include "support/verification_server.h"

namespace {

using platform::Path;
using support::Reader;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

constexpr char kAllValid[] = "文档中包含1个签名，所有签名验证成功！";
constexpr char kAllFailed[] = "文档中包含1个签名，所有签名验证失败！";

/// A field on the right of page 1, away from the signed line.
constexpr char kRequest[] =
    R"({"DocID":"T1","PopAndClose":"4","SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1",
    "SigLeft":"350","SigBottom":"200","SigWidth":"120","SigHeight":"60"}}]})";
/// A field over the line "Amount: 100", which the sample has at 100, 500.
constexpr char kCoveringRequest[] =
    R"({"DocID":"T2","PopAndClose":"4","SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1",
    "SigLeft":"90","SigBottom":"485","SigWidth":"200","SigHeight":"45"}}]})";

Path contract(const std::string& amount = "100") {
    return support::SamplePdf{{support::SamplePage().text(100, 500, "Amount: " + amount)}}.save("合同-" + amount +
                                                                                                ".pdf");
}

/// What pdfsig says when it trusts the certificates of `authorities` (PEM) and no others.
std::string pdfsig_trusting(const Path& authorities, const Path& pdf) {
    const Path database = support::home() / "nss";
    if (!platform::file_exists(database / "cert9.db")) {
        std::filesystem::create_directories(database);
        support::run({"certutil", "-N", "-d", "sql:" + database.native(), "--empty-password"});
        support::run(
            {"certutil", "-A", "-d", "sql:" + database.native(), "-n", "authority", "-t", "CT,C,C", "-i", authorities});
    }
    return support::run({"pdfsig", "-nssdir", "sql:" + database.native(), pdf}).output;
}

/// A key of 张三 whose certificate its own key signed, made with openssl as a forger would make it. The forger's
/// own home trusts it, so that the reader there signs with it.
support::UsbKey self_made_key() {
    support::UsbKey key = support::plug_in_new_key("张三");
    const Path plain = support::home() / "forged.key";
    const support::Finished made =
        support::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-utf8", "-subj", "/CN=张三", "-days",
                      "30", "-keyout", plain, "-out", key.folder / "certificate.pem"});
    if (made.status != 0)
        throw std::runtime_error(made.errors);
    support::run({"openssl", "pkcs8", "-topk8", "-in", plain, "-out", key.folder / "private_key.pem", "-passout",
                  std::string("pass:") + support::kKeyPin});
    return key;
}

/// Signs page 1 as the key's holder did at `moment` (seconds since 1970), with the time that the signature states.
Path signed_at(const Path& pdf, const support::UsbKey& key, int64_t moment) {
    std::string source = to_text(support::read_bytes(pdf));
    const std::string certificate = base64_encode(
        support::run({"openssl", "x509", "-in", key.folder / "certificate.pem", "-outform", "DER"}).output);
    const std::string time = platform::compact_time_text(platform::civil_time(moment, platform::kUtcPlus8)) + "+08'00'";
    const std::string gif = support::red_gif();
    PDFPrefetch prefetch;
    PDFSigner signer(SIG_FMT_STD);
    for (const unsigned code : {
             prefetch.setDigSigAlg(DIG_ALG_SHA1, SIG_ALG_RSA),
             prefetch.prefetchCert(certificate.data(), static_cast<int>(certificate.size())),
             prefetch.prefetchImageHasPlugin(gif.data(), static_cast<int>(gif.size())),
             signer.setPrefetchObject(&prefetch),
             signer.setMsgFmt(MSG_FMT_PKCS7),
             signer.setSigPos(1, PDFRect{350, 200, 470, 260}),
             signer.setExternalTime(time.data(), static_cast<int>(time.size())),
             signer.parseDoc(source.data(), static_cast<long>(source.size()), nullptr, 0),
             signer.generateOutputDoc(),
         }) {
        if (code != 0)
            throw std::runtime_error("cannot prepare the signature: " + std::to_string(code));
    }
    int size = 0;
    signer.getDocContent(nullptr, size);
    std::string content(static_cast<size_t>(size), '\0');
    signer.getDocContent(content.data(), size);
    const support::Finished value =
        support::run({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer",
                      key.folder / "certificate.pem", "-inkey", key.folder / "private_key.pem", "-passin",
                      std::string("pass:") + support::kKeyPin},
                     content);
    long saved = 0;
    if (value.status != 0 || signer.addSignature(value.output.data(), static_cast<int>(value.output.size())) != 0 ||
        signer.saveToMemory(nullptr, saved) != 222)
        throw std::runtime_error("cannot sign: " + value.errors);
    std::string signed_pdf(static_cast<size_t>(saved), '\0');
    signer.saveToMemory(signed_pdf.data(), saved);
    return support::write_file(support::home() / ("signed-at-" + std::to_string(moment) + ".pdf"), signed_pdf);
}

class TrustedSigners : public testing::Test {
protected:
    TrustedSigners() { support::authority(); }

    /// The user's authorities for a while: the forger signs in a home that trusts the forger's.
    void trust_only(ByteView pem) { support::write_file(platform::config_folder() / "trust_anchors.pem", pem); }
    void trust_the_authority() { support::trust(support::authority()); }

    Reader signing_reader(bool stamped) {
        Reader reader;
        reader.configure("ScriptDevice", "7");
        reader.configure("DocDisplayPos", "1");
        reader.configure("ScriptTS", stamped ? "1" : "0");
        reader.configure("UKeyTS", "0");
        reader.configure("UseServerTime", "0");
        return reader;
    }

    /// A copy of the file, as the reader signs the file that it is given.
    Path copy_of(const Path& pdf) {
        return support::write_file(support::home() / ("signed-" + std::to_string(++m_copies) + ".pdf"),
                                   support::read_bytes(pdf));
    }

    Path signed_by_hand(const Path& pdf, const char* request = kRequest, bool stamped = true) {
        Reader reader = signing_reader(stamped);
        Path copy = copy_of(pdf);
        reader.open(copy, request);
        support::Pen(m_display, reader).sign_field();
        EXPECT_EQ(reader.wait(), 0);
        EXPECT_EQ(reader.result()["SigResult"][0]["Result"], result_code::kSigned) << reader.log();
        return copy;
    }

    Path signed_with_key(const Path& pdf) {
        Reader reader = signing_reader(false);
        Path copy = copy_of(pdf);
        reader.open(copy, R"({"DocID":"T3","PopAndClose":"4"})");
        const support::Pen pen(m_display, reader);
        m_display.press(reader.main_window(), "F9");
        pen.place_stamp();
        pen.enter_pin();
        EXPECT_EQ(reader.wait(), 0);
        EXPECT_EQ(reader.result()["SigResult"][0]["Result"], result_code::kSigned) << reader.log();
        return copy;
    }

    /// What the reader says when it opens the file, and what it logs meanwhile.
    std::pair<std::string, std::string> opened(const Path& pdf) {
        Reader reader;
        const size_t earlier = reader.log().size();
        reader.open(copy_of(pdf), "{}");
        const std::string summary = reader.message_text(m_display);
        m_display.press(reader.message_box(), "Return");
        reader.close();
        return {summary, reader.log().substr(earlier)};
    }

    const Path m_authorities = support::authority() / "ca.pem";
    const support::Display m_display;
    int m_copies = 0;
};

TEST_F(TrustedSigners, HonestSignaturesVerifyAndSelfMadeOnesFail) {
    const support::UsbKey honest_key = support::plug_in_key();
    const Path by_key = signed_with_key(contract());
    honest_key.pull_out();
    std::optional<support::VerificationServer> server(std::in_place);
    const Path by_pen = signed_by_hand(contract(), kRequest, false);
    const Path stamped = signed_by_hand(contract());
    server.reset();

    // The forger changes the amount and signs in place of 张三 with a certificate of that name, and adds a
    // signature of 张三 over the signed line of the honest file, with event certificates from a server of his own.
    const support::UsbKey forged_key = self_made_key();
    trust_only(support::read_bytes(forged_key.folder / "certificate.pem"));
    const Path resigned = signed_with_key(contract("900"));
    forged_key.pull_out();
    const Path forger = support::new_authority("forger");
    support::trust(forger);
    server.emplace(std::vector<std::string>{}, forger);
    const Path covered = signed_by_hand(stamped, kCoveringRequest);
    server.reset();
    trust_the_authority();

    const struct {
        const char* name;
        Path pdf;
        const char* summary;
        bool trusted;
    } cases[] = {
        {"by the pen", by_pen, kAllValid, true},
        {"by the USB key", by_key, kAllValid, true},
        {"with a time stamp", stamped, kAllValid, true},
        {"re-signed after a change", resigned, kAllFailed, false},
        {"covered by a later signature", covered, "文档中包含2个签名，其中：\n1个签名验证成功！\n1个签名验证失败！",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [summary, log] = opened(c.pdf);
        EXPECT_EQ(summary, c.summary);
        EXPECT_EQ(log.find("the signer's certificate is not trusted") != std::string::npos, !c.trusted) << log;
        const std::string checked = pdfsig_trusting(m_authorities, c.pdf);
        const auto count = [&](const char* text) { return platform::split(checked, text).size() - 1; };
        const size_t signatures = c.pdf == covered ? 2 : 1;
        EXPECT_EQ(count("Signature is Valid."), signatures) << "the forged values fit their own certificates";
        EXPECT_EQ(count("Certificate is Trusted."), c.trusted ? signatures : signatures - 1) << checked;
    }
}

TEST_F(TrustedSigners, ASignatureMadeWhileItsCertificateWasValidStillVerifiesAfterItExpired) {
    const int64_t now = platform::system_clock().now();
    constexpr int64_t kDay = 24 * 60 * 60;
    const support::UsbKey key = support::plug_in_new_key(
        "王五", {"--valid-from", std::to_string(-10 * kDay), "--valid-until", std::to_string(-5 * kDay)});
    const auto [made_then, then_log] = opened(signed_at(contract(), key, now - 7 * kDay));
    EXPECT_EQ(made_then, kAllValid) << then_log;
    const auto [made_later, later_log] = opened(signed_at(contract(), key, now - 4 * kDay));
    EXPECT_EQ(made_later, kAllFailed) << "a signing time after the certificate's end is not vouched for";
    EXPECT_THAT(later_log, HasSubstr("the signer's certificate is not trusted"));
}

TEST_F(TrustedSigners, WithNoAuthorityNothingVerifiesAndTheLogSaysWhy) {
    std::optional<support::VerificationServer> server(std::in_place);
    const Path stamped = signed_by_hand(contract());
    server.reset();
    platform::remove_file(platform::config_folder() / "trust_anchors.pem");

    const auto [summary, log] = opened(stamped);
    EXPECT_EQ(summary, kAllFailed);
    EXPECT_THAT(log, HasSubstr("the signer's certificate is not trusted: no trusted authority is configured"));
}

TEST_F(TrustedSigners, AClickSaysWhyASignatureFailsAndAnUntrustedTimeStampCountsAsNone) {
    // A server whose event certificates come from the authority and whose time stamps come from another.
    const Path mixed = support::new_authority("mixed");
    for (const char* file : {"ca.pem", "ca.key", "server.pem", "server.key"})
        support::write_file(mixed / file, support::read_bytes(support::authority() / file));
    const support::VerificationServer server({}, mixed);
    Reader reader = signing_reader(true);
    std::string request = kRequest;
    request.replace(request.find(R"("PopAndClose":"4")"), 17, R"("PopAndClose":"3")");
    const support::Pen pen(m_display, reader);
    reader.open(copy_of(contract()), request);
    const support::ScreenRect field = pen.field();
    pen.sign_field();
    reader.wait_for_log("reopen signed file = ");

    const support::ScreenPoint centre{field.x + field.width / 2, field.y + field.height / 2};
    const auto details = [&] {
        // A click that comes while the copy is still being laid out finds no signature under it.
        EXPECT_TRUE(support::wait_until([&] {
            m_display.click(centre);
            return support::wait_until([&] { return reader.shows_message_box(); }, std::chrono::seconds(5));
        }));
        std::string text = reader.message_text(m_display);
        m_display.press(reader.message_box(), "Return");
        EXPECT_TRUE(support::wait_until([&] { return !reader.shows_message_box(); }));
        return text;
    };

    EXPECT_THAT(details(), AllOf(testing::StartsWith("文档电子签名验证成功！\n签名人：张三\n签名时间："),
                                 Not(HasSubstr("时间戳"))));
    EXPECT_THAT(reader.log("QuillorCtrl.log"),
                HasSubstr("the time stamp counts as none: the certificate is not trusted"));

    support::trust(support::new_authority("other"));
    EXPECT_EQ(details(), "文档已被篡改，签名验证失败！\n签名人的证书不是由受信任的机构颁发的。");
    platform::remove_file(platform::config_folder() / "trust_anchors.pem");
    EXPECT_EQ(details(), "文档已被篡改，签名验证失败！\n没有配置受信任的证书颁发机构。");
    reader.close();
}
}  // namespace
