/*
 * Signs by hand and by key through the engine and has the results confirmed by openssl, by a
 * second engine, or both. Hand signing fetches its certificate and time stamp from a local
 * verification server, which can be told to fail or to run with another clock. Key signing uses a
 * simulated key and a helper that answers the PIN dialogs, which needs a running Qt application.
 * The last tests cover verification from a digest in place of the content, and the codes for input
 * that is refused.
 */
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "common/pen_points.h"
#include "common/sign_device.h"
#include "common/sign_input.h"
#include "driver.h"
#include "evidence/cert_oid.h"
#include "pkcs7.h"
#include "platform/text.h"
#include "support/application.h"
#include "ui/widget_port.h"

namespace {

using support::KeyType;
using support::VerificationServer;
using support::write_file;

int cms_verify(const std::string& signature, const std::string& content) {
    // The signature goes in through standard input and the content as a separate file, since it is
    // detached. The purpose "any" keeps openssl from demanding an e-mail certificate. The result
    // is the exit status, 0 when openssl accepts.
    return support::run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-purpose", "any", "-CAfile",
                         support::authority() / "ca.pem", "-content", write_file("content", content)},
                        signature)
        .status;
}

/// Checks the token of a PKCS#7 against the value that it should be for.
int ts_verify(const ql::SignedData& signed_data, ByteView stamped) {
    // With -token_in openssl reads a bare token instead of a whole time stamp response, and it
    // hashes the stamped bytes itself.
    return support::run({"openssl", "ts", "-verify", "-token_in", "-in",
                         write_file("token", signed_data.time_stamp_token()), "-data", write_file("stamped", stamped),
                         "-CAfile", support::authority() / "ca.pem"})
        .status;
}

/// Types into every PIN dialog that opens while it lives.
class PersonWithPin {
public:
    // The pointer to the PIN is captured, not the text, so the string must outlive this object. A
    // dialog that is still open or opens again gets the PIN once more at the next tick, which is
    // how a wrong PIN is tried repeatedly.
    explicit PersonWithPin(const char* pin, Qt::Key key = Qt::Key_Return) {
        QObject::connect(&m_watch, &QTimer::timeout, [=] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (auto* field = dialog ? dialog->findChild<QLineEdit*>() : nullptr) {
                QTest::keyClicks(field, pin);
                QTest::keyClick(field, key);
            }
        });
        // An interval of 0 fires whenever the event loop has nothing else to do. It also runs
        // inside the modal dialog's own loop, while the test itself is blocked in sign().
        m_watch.start(0);
    }

private:
    QTimer m_watch;
};

TEST(HandSigning, OpenSslAcceptsTheRsaSignatureAndItsTimeStamp) {
    const VerificationServer server;
    Engine engine(kByHand, SIG_ALG_RSA);
    engine.put(&Engine::set_signer_name, platform::to_gbk("张三"));
    engine.set_timestamp_attr(true);
    ASSERT_EQ(engine.sign(), 0U);
    const std::string value = engine.get(&Engine::get_sign_value);

    EXPECT_EQ(cms_verify(value, kContent), 0);
    EXPECT_NE(cms_verify(value, kContent + ' '), 0);
    const ql::SignedData parts(value);
    EXPECT_EQ(ts_verify(parts, parts.signature()), 0);
    // Leaving out the first byte of the signature gives data that the token was not issued for.
    EXPECT_NE(ts_verify(parts, parts.signature().subspan(1)), 0);
    EXPECT_EQ(platform::from_gbk(engine.get(&Engine::get_singer_by_cert)), "张三");
    // The engine has already signed once, and its key does not serve for a second signature.
    EXPECT_EQ(engine.put(&Engine::sign_hash, "something else"), ql::kSigningFailed) << "the key is gone";
}

TEST(HandSigning, OpenSslAcceptsTheSm2SignatureValue) {
    const VerificationServer server;
    Engine engine(kByHand, SIG_ALG_SM2);
    engine.set_timestamp_attr(true);
    ASSERT_EQ(engine.sign(), 0U);
    const std::string value = engine.get(&Engine::get_sign_value);
    // The identifiers must come in this order: the signed-data type of GM/T 0010 outside, then the
    // digest algorithm, then the inner data type.
    EXPECT_THAT(openssl({"asn1parse", "-inform", "DER"}, value),
                testing::ContainsRegex(":1.2.156.10197.6.1.4.2.2.*:sm3.*:1.2.156.10197.6.1.4.2.1"));

    // The content type "data" of GM/T 0010, then the digest of the content.
    const Bytes attributes = concat({support::hex("314C 3019 06092A864886F70D010903 310C 060A2A811CCF550601040201"
                                                  "302F 06092A864886F70D010904 3122 0420"),
                                     openssl({"dgst", "-sm3", "-binary"}, kContent)});
    const ql::SignedData parts(value);
    const std::string signer = write_file("signer.der", engine.get(&Engine::get_der_cert));
    // With -rawin openssl does the hashing, and the distid makes it put the signer identity and
    // key data in front, as SM2 prescribes. The input is therefore the attributes themselves, not
    // their digest.
    const auto sm2_verify = [&](ByteView signed_bytes, ByteView signature) {
        return support::run({"openssl", "pkeyutl", "-verify", "-rawin", "-digest", "sm3", "-pkeyopt",
                             "distid:1234567812345678", "-certin", "-inkey", signer, "-in",
                             write_file("attributes", signed_bytes), "-sigfile", write_file("signature", signature)})
            .status;
    };
    EXPECT_EQ(sm2_verify(attributes, parts.signature()), 0);
    Bytes changed = attributes;
    // The last byte belongs to the SM3 digest, so the encoding stays well formed and only the
    // digest is wrong.
    changed.back() ^= 1;
    EXPECT_NE(sm2_verify(changed, parts.signature()), 0);
    changed = to_bytes(parts.signature());
    // A byte in the middle lies within the signature's numbers rather than in the header at its
    // start.
    changed[changed.size() / 2] ^= 1;
    EXPECT_NE(sm2_verify(attributes, changed), 0);
    EXPECT_EQ(ts_verify(parts, parts.signature()), 0);
    // Here "changed" is the altered signature, no longer the altered attributes.
    EXPECT_NE(ts_verify(parts, changed), 0);
    // This test sets no signer name, so the certificate carries the default one.
    EXPECT_EQ(platform::from_gbk(engine.get(&Engine::get_singer_by_cert)), "手写签名人");
}

TEST(HandSigning, TheCertificateHoldsTheDocumentsDigestAndWhatWasDrawn) {
    const VerificationServer server;
    const support::Application application;
    QWidget frame;
    platform::WindowHandle input{};
    // The input window reports its handle to its parent in a message with wParam 1. The strokes
    // below need that handle to reach the window.
    const ui::WidgetPort port(&frame, [&](const platform::Message& message) {
        if (message.wParam == 1)
            input = static_cast<platform::WindowHandle>(message.lParam);
        return 0;
    });
    Engine engine(kByHand, SIG_ALG_RSA);
    engine.set_script_wnd_parent(port.handle());
    engine.set_sign_device({});
    char* image = nullptr;
    int length = 0;
    // An empty device choice is refused before any window opens for input.
    EXPECT_EQ(engine.get_sign_image(image, length), 0x0401000CU);

    engine.set_sign_device({.script_device = SCREEN_MORGAN10});
    engine.put(&Engine::set_doc_id, "D1");
    engine.set_pen_attribute("0000FF", 300);
    // The timer is set before get_sign_image because that call blocks until the input is finished.
    // The strokes run from its event loop, when the window has already reported itself.
    QTimer::singleShot(0, &frame, [&] {
        for (const PenPoint point : {PenPoint{20, 30, 500}, {90, 60, 700}, {150, 40, 600}, {150, 40, 0}}) {
            const QPoint at = ui::widget_of(input)->mapToGlobal(QPoint(point.x, point.y));
            // The pressure sits above the low 16 bits: 500 gives 500 * 65536 + 3 = 32768003. The
            // position is sent in screen coordinates, so each point is first mapped from the
            // window. The last point has pressure 0, which lifts the pen.
            platform::send_message(input,
                                   {WM_SIGNINPUT, uint64_t{point.pressure} << 16 | 3, pack_position(at.x(), at.y())});
        }
        platform::send_message(input, {WM_SIGNINPUT_BUTTON, 0, 1});
    });
    EXPECT_THAT(engine.get(&Engine::get_sign_image), testing::StartsWith("GIF8"));
    ASSERT_EQ(engine.sign(), 0U);

    Engine checker(kByKey, SIG_ALG_RSA);
    ASSERT_EQ(checker.verify(engine.get(&Engine::get_sign_value)), 0U);
    CertOID evidence;
    ASSERT_TRUE(CertOIDParser::parse_cert_oid(evidence, checker.get(&Engine::get_cert_oid_data)));
    EXPECT_EQ(evidence.DocID, "D1");
    EXPECT_EQ(evidence.DocHash.Value, to_hex(openssl({"dgst", "-sha1", "-binary"}, kDocument)));
    // The point 20, 30 is stored as 80, 120, while its pressure of 500 stays as it was sent.
    const CertOID::Handwriting& script = evidence.BioFeature.Script;
    // A screen counts in quarters of a pixel.
    EXPECT_EQ(decode_pen_points(script.Data),
              (PenPoints{{80, 120, 500}, {360, 240, 700}, {600, 160, 600}, {600, 160, 0}}));
    // Joined, the three read "4", "0000FF" and "300": four points, then the colour and width given
    // to set_pen_attribute.
    EXPECT_EQ(script.Count + script.Color + script.Width, "40000FF300");
    int width = 0;
    int height = 0;
    engine.get_sign_image_size(width, height);
    EXPECT_EQ(std::pair(width, height), std::pair(script.RefWidth, script.RefHeight));

    // OpenSSL finds the same in the certificate.
    const std::string certificate = write_file("event.der", checker.get(&Engine::get_der_cert));
    const std::string dump = openssl({"asn1parse", "-inform", "DER", "-in", certificate});
    // In the dump the identifier of the extension is followed by the line of its octet string,
    // provided that the extension is not critical, for then a BOOLEAN would stand between. The
    // number before that line's first colon is the offset, which -strparse needs to parse the
    // content of the string.
    const size_t extension = dump.find(std::string(":") + kEvidenceOid);
    ASSERT_NE(extension, std::string::npos);
    const size_t line = dump.find('\n', extension) + 1;
    const std::string offset(platform::trimmed(std::string_view(dump).substr(line, dump.find(':', line) - line)));
    EXPECT_THAT(openssl({"asn1parse", "-inform", "DER", "-in", certificate, "-strparse", offset}),
                testing::AllOf(testing::HasSubstr("UTF8STRING"), testing::HasSubstr(evidence.DocHash.Value),
                               testing::HasSubstr(script.Data)));
}

TEST(HandSigning, FollowsTheServersClockInAnyZone) {
    // A local zone far from UTC+8 would shift the times if the engine used it anywhere.
    setenv("TZ", "America/New_York", 1);
    tzset();
    const VerificationServer server({"--clock-offset", "7200"});
    // Taken before signing, with the server's lead of two hours added, so every time the server
    // issues must be this or later.
    const int64_t earliest = platform::system_clock().now() + 7200;
    Engine engine(kByHand, SIG_ALG_SM2);
    engine.set_timestamp_attr(true);
    ASSERT_EQ(engine.sign(), 0U);
    EXPECT_EQ(engine.put(&Engine::verify_cert, engine.get(&Engine::get_der_cert)), 0U);
    ASSERT_EQ(engine.verify(engine.get(&Engine::get_sign_value)), 0U);

    int64_t start = 0;
    char server_time[24] = {};
    // The two codes are joined with OR, so the result is 0 only if both calls succeed.
    ASSERT_EQ(engine.get_cert_valid_start(start) | engine.get_server_time(server_time), 0U);
    // Fourteen digits and the seven characters of the zone make 21, which with the terminator fits
    // the 24 bytes of the buffer.
    EXPECT_THAT(server_time, testing::MatchesRegex("[0-9]{14}\\+08'00'"));
    const auto seconds = [](std::string_view text) {
        return platform::epoch_seconds(platform::parse_compact_time(text).value(), platform::kUtcPlus8);
    };
    EXPECT_THAT(
        (std::vector{start, seconds(server_time), seconds(engine.get(&Engine::get_time_stamp_data))}),
        testing::Each(testing::AllOf(testing::Ge(earliest), testing::Le(platform::system_clock().now() + 7200))));
    EXPECT_EQ(engine.get(&Engine::get_time_stamp_data), "") << "handed out once";
}

TEST(HandSigning, AServerThatFailsLeavesNoSignature) {
    // A closed, cut or stalled answer is expected to give the same code whichever request it hits.
    // A garbled one is named after what was damaged, the certificate for 3201 and the time stamp
    // for 2101.
    const std::pair<const char*, uint32_t> cases[] = {
        {"3201:close", 0x0E010004},
        {"3201:301000401", ql::kServerRefused},
        {"2101:truncate", 0x0E010004},
        {"2101:garble", ql::kTimeStampNotValid},
        {"3201:garble", ql::kCertificateNotValid},
        {"2101:stall", 0x0E010004},
    };
    for (const auto& [script, expected] : cases) {
        const VerificationServer server({"--script", script});
        // The short client timeout makes the stalled answer fail soon; the 30-second deadline
        // below, started before signing, proves that this setting was in force.
        server.set_client_timeout(1);
        const platform::Deadline usual_timeout(std::chrono::seconds(30));
        Engine engine(kByHand, SIG_ALG_SM2);
        engine.set_timestamp_attr(true);
        // Damage may go unnoticed while signing. In that case checking the certificate afterwards
        // must give the expected code instead.
        if (const uint32_t code = engine.sign(); code != 0) {
            EXPECT_EQ(code, expected) << script;
            EXPECT_EQ(engine.get(&Engine::get_sign_value), "") << script;
            EXPECT_FALSE(usual_timeout.passed()) << script;
        } else {
            EXPECT_EQ(engine.put(&Engine::verify_cert, engine.get(&Engine::get_der_cert)), expected) << script;
        }
    }
    // Each server of the loop ended with its iteration, so nothing answers here.
    EXPECT_EQ(Engine(kByHand, SIG_ALG_SM2).sign(), 0x0E010004U) << "the server is down";
}

TEST(KeySigning, SignsWithTheFirstKeyAfterAskingForItsPin) {
    const support::Application application;
    const PersonWithPin person(support::kKeyPin);
    for (const auto& [type, algorithm] : {std::pair(KeyType::kRsa, SIG_ALG_RSA), {KeyType::kSm2, SIG_ALG_SM2}}) {
        const auto key = support::plug_in_key(type);
        Engine engine(kByKey, algorithm);
        EXPECT_EQ(engine.checkDevice(0), 0U);
        // When signing by key the picture is not drawn: it is the seal stored on the key, byte for
        // byte.
        EXPECT_EQ(engine.get(&Engine::get_sign_image), to_text(support::read_bytes(key.file("seal.gif"))));
        ASSERT_EQ(engine.sign(), 0U);
        EXPECT_THAT(engine.get(&Engine::get_userid_by_cert), testing::MatchesRegex("E[0-9A-F]{16}"));
        const std::string value = engine.get(&Engine::get_sign_value);

        Engine bare(kByKey, algorithm, MSG_FMT_PKCS1);
        // The buffer is larger than either digest. do_hash reports the real size, 20 bytes for
        // SHA-1 or 32 for SM3, and the rest is cut off before signing.
        std::string digest(128, 0);
        int size = 0;
        ASSERT_TRUE(bare.do_hash("abc", 3, digest.data(), &size));
        digest.resize(static_cast<size_t>(size));
        // These are the first four bytes of the digest of "abc", by SHA-1 for the RSA engine and
        // by SM3 for the SM2 engine.
        EXPECT_EQ(to_hex(digest).substr(0, 8), type == KeyType::kRsa ? "A9993E36" : "66C7F0F4");
        ASSERT_EQ(bare.sign(digest), 0U);

        // From here on the key is gone, so verification has to work from the signature value and
        // what the engines hold.
        key.pull_out();
        EXPECT_EQ(Engine(kByKey, algorithm).verify(value), 0U);
        EXPECT_EQ(cms_verify(value, kContent) == 0, type == KeyType::kRsa) << "OpenSSL knows no GM/T 0010";
        EXPECT_EQ(bare.verify(bare.get(&Engine::get_sign_value), digest), 0U);
        digest[0] ^= 1;
        EXPECT_EQ(bare.verify(bare.get(&Engine::get_sign_value), digest), ql::kSignatureNotValid);
    }
}

TEST(KeySigning, SaysWhatIsWrongWithTheKey) {
    const support::Application application;
    Engine engine(kByKey, SIG_ALG_SM2);
    char* image = nullptr;
    int length = 0;
    EXPECT_EQ(engine.checkDevice(0), 0x0B01000FU);
    EXPECT_EQ(engine.get_sign_image(image, length), 0x0A01000CU);

    const auto key = support::plug_in_key(KeyType::kSm2);
    // The key that is plugged in is an SM2 key, so an RSA engine must refuse it both when checking
    // and when signing.
    EXPECT_EQ(Engine(kByKey, SIG_ALG_RSA).checkDevice(0), 0x0A010021U);
    EXPECT_EQ(Engine(kByKey, SIG_ALG_RSA).sign(), 0x0A010021U);
    platform::remove_file(key.file("seal.gif"));
    EXPECT_EQ(engine.get_sign_image(image, length), 0x0A010006U);
    {
        // The scope ends this helper before the next one starts; otherwise both would type into
        // the same dialog.
        const PersonWithPin giving_up("1", Qt::Key_Escape);
        EXPECT_EQ(engine.sign(), ql::kPinNotGiven);
    }
    // The same wrong PIN is entered at every prompt until the key locks itself, and that is the
    // code sign() ends with.
    const PersonWithPin guessing("guess");
    EXPECT_EQ(engine.sign(), ql::kKeyLocked);
}

// A caller that has the content's SHA-1 already may give it in place of the content; where it cannot tell, because
// the signature names another digest or was made over the content by one that starts with the signer's identity, the
// engine asks for the content.
TEST(Engine, TheContentsSha1TellsWhatTheContentTells) {
    // A self-signed certificate made on the spot. -nodes leaves the key without a passphrase, so
    // that openssl does not stop to ask for one.
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (support::home() / "key.pem").native(), "-out",
             (support::home() / "cert.pem").native(), "-subj", "/CN=Signer", "-days", "2"});
    const std::string content = write_file("content", kContent);
    const auto signed_by_openssl = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = {"smime",
                                              "-sign",
                                              "-binary",
                                              "-outform",
                                              "DER",
                                              "-md",
                                              "sha1",
                                              "-signer",
                                              (support::home() / "cert.pem").native(),
                                              "-inkey",
                                              (support::home() / "key.pem").native(),
                                              "-in",
                                              content};
        // The extra arguments come last, so a second -md replaces the sha1 given above.
        arguments.insert(arguments.end(), more.begin(), more.end());
        return openssl(arguments);
    };
    // With -r the line starts with the digest, so its first 40 characters are the hex digits of
    // the 20 bytes that the engine expects.
    const std::string sha1 = to_text(support::hex(openssl({"dgst", "-sha1", "-r", content}).substr(0, 40)));
    std::string other = sha1;
    other[0] ^= 1;
    // By default the signature covers attributes that contain the content's digest; with -noattr
    // it covers the content directly. The SHA-1 is enough to check either form.
    for (const std::string& value : {signed_by_openssl({}), signed_by_openssl({"-noattr"})}) {
        Engine engine(kByKey, SIG_ALG_RSA);
        EXPECT_EQ(engine.verify(value), 0U);
        engine.put(&Engine::set_content_sha1, sha1);
        EXPECT_EQ(engine.put(&Engine::verify_sign_value, value), 0U);
        engine.put(&Engine::set_content_sha1, other);
        EXPECT_EQ(engine.put(&Engine::verify_sign_value, value), ql::kSignatureNotValid);
    }

    Engine engine(kByKey, SIG_ALG_RSA);
    engine.put(&Engine::set_content_sha1, sha1);
    // The signature names SHA-256, which a SHA-1 cannot confirm, so the engine asks for data
    // instead of calling the signature invalid. Given the content, the same kind of signature
    // passes.
    EXPECT_EQ(engine.put(&Engine::verify_sign_value, signed_by_openssl({"-md", "sha256"})), ql::kNoDataToVerify);
    EXPECT_EQ(engine.verify(signed_by_openssl({"-md", "sha256"})), 0U);
    EXPECT_EQ(engine.put(&Engine::set_content_sha1, "short"), ql::kNoDataToVerify);
}

TEST(Engine, RefusesEmptyInputAndUnknownAlgorithms) {
    Engine engine(kByHand, SIG_ALG_RSA);
    int64_t seconds = 0;
    char* photos = nullptr;
    EXPECT_EQ(engine.hash_data(nullptr, 1), 0x0A010003U);
    EXPECT_EQ(engine.set_signer_name("a", -1), 0x0A010011U);
    EXPECT_EQ(engine.sign_hash("a", 0), 0x0A010002U);
    // The input is acceptable here, but no certificate has been acquired yet; asking for the end
    // of its validity below gives the same code.
    EXPECT_EQ(engine.sign_hash("a", 1), 0x0A010005U);
    EXPECT_EQ(engine.set_hash_value("a", 0), 0x0A010009U);
    EXPECT_EQ(engine.verify_sign_value(nullptr, 0), 0x0A010004U);
    EXPECT_EQ(engine.get_sign_photo_array(photos), 0x0A010029U);
    EXPECT_EQ(engine.get_cert_valid_end(seconds), 0x0A010005U);
    // Any bytes are accepted at this point. That they are no certificate shows when a field is
    // read, with a code of its own.
    EXPECT_EQ(engine.set_der_cert("no certificate", 14), 0U);
    EXPECT_EQ(engine.get_cert_valid_end(seconds), 0x0A010007U);

    EXPECT_EQ(Engine(kByHand, SIG_ALG{4}).sign(), ql::kNoEngine);
}

}  // namespace
