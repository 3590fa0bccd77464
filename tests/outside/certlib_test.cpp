#include <gmock/gmock.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "certlib/pin_dialog.h"
#include "common/base64.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "support/application.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "support/programs.h"

namespace {

using support::KeyType;
using support::kKeyPin;
using support::plug_in_key;
using support::plug_in_new_key;
using support::write_file;
using testing::ElementsAre;

constexpr char kRegistration[] = R"(SOFTWARE\Classes\CLSID\{3F367B74-92D9-4C5E-AB93-234F8A91D5E6}\InprocServer32)";

Bytes certificate_of(const support::UsbKey& key) {
    return ZRQUtil().export_certificate(key.container).value();
}

int32_t validity_of(ByteView certificate) {
    ZRQUtil library;
    library.validate_certificate(certificate);
    return library.last_error();
}

TEST(Binder, TakesTheRegisteredLibraryAndSaysWhatIsWrongWithIt) {
    EXPECT_TRUE(CSofLibrary().bound()) << "nothing registered";

    ASSERT_TRUE(platform::key_tree::set(kRegistration, {{"", "/no/such.so"}}));
    EXPECT_FALSE(CSofLibrary().loaded());
    EXPECT_EQ(CSofLibrary().path(), "/no/such.so");
    ZRQUtil without_library;
    EXPECT_FALSE(without_library.users());
    EXPECT_EQ(without_library.last_error(), zrq::kNotSupported);

    ASSERT_TRUE(platform::key_tree::set(kRegistration, {{"", std::string(1023, 'x')}}));
    EXPECT_TRUE(CSofLibrary().bound()) << "too long to count as registered";

    std::string older = to_text(support::read_bytes(CSofLibrary().path()));
    for (size_t at = 0; (at = older.find("SetUserConfig", at)) != std::string::npos;)
        older[at] = 'X';
    const CSofLibrary incomplete(write_file("older.so", older));
    EXPECT_TRUE(incomplete.loaded());
    EXPECT_FALSE(incomplete.bound());
    EXPECT_EQ(incomplete.missing_function(), "SetUserConfig");
    EXPECT_EQ(incomplete.SOF_Initialize, nullptr);
}

TEST(Keys, AreListedWhileTheirFoldersAreThere) {
    ZRQUtil library;
    EXPECT_EQ(library.device_count(), 0);
    EXPECT_THAT(library.users().value(), testing::IsEmpty());
    EXPECT_THAT(library.device_serials().value(), testing::IsEmpty());

    const auto rsa = plug_in_key();
    // The last byte of 珅 in GBK is "|".
    const auto sm2 = plug_in_new_key("a||b&&&珅", {"--type", "sm2", "--vid-pid", "abCD_0102"});
    const auto odd = plug_in_new_key("odd", {"--vid-pid", "12345_678"});
    write_file(rsa.folder.parent_path() / "broken" / "key.ini", "[Key]\nSerial=1\nContainer=2\n");
    EXPECT_THAT(library.users().value(),
                ElementsAre(KeyUser{"张三", rsa.container}, KeyUser{"a  b   珅", sm2.container},
                            KeyUser{"odd", odd.container}));
    EXPECT_THAT(library.device_serials().value(), ElementsAre(rsa.serial(), sm2.serial(), odd.serial()));
    EXPECT_EQ(library.device_info(sm2.serial(), zrq::kDeviceVidPid), "ABCD_0102");
    EXPECT_EQ(library.device_info(odd.serial(), zrq::kDeviceVidPid), "0000_0000");
    EXPECT_EQ(library.device_info(sm2.serial(), zrq::kDeviceKeyType), "SM2");

    std::filesystem::rename(sm2.folder, write_file("stick/readme", "").replace_filename("key"));
    EXPECT_THAT(library.device_serials().value(), ElementsAre(rsa.serial(), odd.serial()));
    write_file(platform::config_folder() / "ZRQAppCOM.ini",
               "[ZRQAppCOM]\nKeyFolders=" + (support::home() / "stick").native());
    EXPECT_THAT(library.device_serials().value(), ElementsAre(sm2.serial()));
}

TEST(Keys, HandOutTheirOwnFilesOnlyAndReportTheLengthNeeded) {
    const auto key = plug_in_key();
    const Bytes large(10'000, 7);
    write_file(key.file("ESEAL"), large);
    ZRQUtil library;
    EXPECT_EQ(library.read_file(key.container, "ESEAL"), large);
    EXPECT_FALSE(library.read_file(key.container, "stamp2"));
    EXPECT_FALSE(library.read_file(key.container, "../private_key.pem"));

    const auto read = [&](uint8_t* buffer, int32_t length) {
        const int32_t code =
            library.library().SOF_ReadFile(library.handle(), key.container.c_str(), "ESEAL", buffer, &length);
        return std::pair(code, length);
    };
    Bytes small(9'999);
    EXPECT_THAT(read(nullptr, 0), testing::Pair(0, 10'000));
    EXPECT_THAT(read(small.data(), 9'999), testing::Pair(zrq::kBufferTooSmall, 10'000));
    EXPECT_EQ(small, Bytes(9'999));
}

TEST(Pin, WrongOnesCountDownAcrossHandlesAndLockTheKey) {
    const auto key = plug_in_key(KeyType::kSm2);
    EXPECT_FALSE(ZRQUtil().login(key.container, ""));
    EXPECT_EQ(ZRQUtil().pin_tries_left(key.container), 9);
    ZRQUtil logged_in;
    EXPECT_TRUE(logged_in.login(key.container, kKeyPin));

    for (int left = 10; left > 0; --left) {
        EXPECT_EQ(ZRQUtil().pin_tries_left(key.container), left);
        EXPECT_FALSE(ZRQUtil().login(key.container, "guess"));
    }
    EXPECT_EQ(to_text(support::read_bytes(key.folder / "tries_left")), "0\n");
    EXPECT_FALSE(logged_in.sign_data(key.container, "text"));
    EXPECT_FALSE(logged_in.login(key.container, kKeyPin));
    EXPECT_EQ(logged_in.last_error(), zrq::kLocked);
}

TEST(Pin, ADamagedKeyFileCostsNoTry) {
    const auto key = plug_in_key(KeyType::kSm2);
    write_file(key.folder / "private_key.pem", "damaged");
    EXPECT_FALSE(ZRQUtil().login(key.container, kKeyPin));
    EXPECT_EQ(ZRQUtil().pin_tries_left(key.container), 10);
}

/// The locked key with its rounds of derivation raised from ours, 100000 (the DER integer 01 86 A0), to 8388607: a
/// file on a stick may name two thousand million, but this test waits for none of them.
std::string with_more_rounds(const std::string& pem) {
    const std::string_view begin = "-----BEGIN ENCRYPTED PRIVATE KEY-----\n";
    const std::string_view end = "-----END ENCRYPTED PRIVATE KEY-----\n";
    std::string body = pem.substr(begin.size(), pem.size() - begin.size() - end.size());
    std::erase(body, '\n');
    std::string der = to_text(base64_decode(body));
    const size_t rounds = der.find("\x02\x03\x01\x86\xA0");
    EXPECT_NE(rounds, std::string::npos);
    der.replace(rounds, 5, "\x02\x03\x7F\xFF\xFF");
    const std::string text = base64_encode(der);
    std::string out(begin);
    for (size_t at = 0; at < text.size(); at += 64)
        out += text.substr(at, 64) + '\n';
    return out + std::string(end);
}

TEST(Pin, AKeyFileThatAsksForTooManyRoundsCostsNoTryAndNoWait) {
    const auto key = plug_in_key(KeyType::kRsa);
    const std::string pem = to_text(support::read_bytes(key.folder / "private_key.pem"));
    write_file(key.folder / "private_key.pem", with_more_rounds(pem));
    EXPECT_FALSE(ZRQUtil().login(key.container, kKeyPin));
    EXPECT_EQ(ZRQUtil().pin_tries_left(key.container), 10);

    write_file(key.folder / "private_key.pem", pem);
    EXPECT_TRUE(ZRQUtil().login(key.container, kKeyPin)) << "ours are paid";
}

TEST(Pin, IsAskedForOnceAndForgottenWhenTheKeyIsPulledOut) {
    const auto key = plug_in_key(KeyType::kSm2);
    ZRQUtil library;
    std::vector<std::string> answers = {kKeyPin, "wrong"};
    std::vector<std::string> requests;
    library.set_pin_source([&](const PinRequest& request) -> std::optional<SecretBytes> {
        requests.push_back(request.user + std::to_string(request.tries_left) + (request.rejected ? " again" : ""));
        if (answers.empty())
            return std::nullopt;
        const SecretBytes pin{ByteView(answers.back())};
        answers.pop_back();
        return pin;
    });
    EXPECT_TRUE(library.sign_data(key.container, "one"));
    EXPECT_TRUE(library.sign_data(key.container, "two"));
    EXPECT_THAT(requests, ElementsAre("李四10", "李四9 again"));

    key.pull_out();
    EXPECT_FALSE(library.sign_data(key.container, "three"));
    EXPECT_EQ(library.last_error(), zrq::kNoSuchKey);
    plug_in_key(KeyType::kSm2);
    EXPECT_FALSE(library.sign_data(key.container, "four"));
    EXPECT_EQ(library.last_error(), zrq::kNotLoggedIn);
}

TEST(Pin, TheDialogTakesNoEmptyPinAndCanBeCancelled) {
    EXPECT_FALSE(ask_for_pin({"张三", 10})) << "without an application";

    const support::Application application;
    const auto answer = [](const char* typed, Qt::Key key) {
        QTimer::singleShot(0, [=] {
            auto* field = QApplication::activeModalWidget()->findChild<QLineEdit*>();
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, typed);
            QTest::keyClick(field, key);
        });
        const auto pin = ask_for_pin({"张三", 9, true});
        return pin ? to_text(pin->view()) : "none";
    };
    EXPECT_EQ(answer("secret", Qt::Key_Return), "secret");
    EXPECT_EQ(answer("secret", Qt::Key_Escape), "none");
}

TEST(Signatures, AreAcceptedByOpenSslAndVerifyWithoutTheKey) {
    const std::pair<KeyType, std::vector<std::string>> cases[] = {
        {KeyType::kRsa, {"-digest", "sha256"}},
        {KeyType::kSm2, {"-digest", "sm3", "-pkeyopt", "distid:1234567812345678"}},
    };
    for (auto [type, check] : cases) {
        const auto key = plug_in_key(type);
        ZRQUtil library;
        ASSERT_TRUE(library.login(key.container, kKeyPin));
        Bytes signature = library.sign_data(key.container, "contract").value();
        check.insert(check.begin(),
                     {"openssl", "pkeyutl", "-verify", "-rawin", "-in", write_file("data", "contract"), "-certin",
                      "-inkey", key.folder / "certificate.pem", "-sigfile", write_file("signature", signature)});
        EXPECT_EQ(support::run(check).status, 0);

        const Bytes certificate = certificate_of(key);
        key.pull_out();
        EXPECT_TRUE(library.verify_signed_data(certificate, "contract", signature));
        EXPECT_FALSE(library.verify_signed_data(certificate, "contracT", signature));
        signature.back() ^= 1;
        EXPECT_FALSE(library.verify_signed_data(certificate, "contract", signature));
    }
}

TEST(Envelopes, AreOpenedByOpenSsl) {
    const platform::Path authority = support::authority();
    const Bytes server = support::read_bytes(platform::config_folder() / "serverCert.der");
    const std::string password = R"(9`~!@#$%^&*()_+={}[]|\"')";  // 24 characters, as a submission uses
    const std::string order = R"({"WONo":"合同"})";
    ZRQUtil library;
    const Bytes sealed_password = library.encrypt_for(server, password).value();
    ASSERT_TRUE(library.set_encrypt_method(zrq::kTripleDesCbc));
    const Bytes sealed_order = library.encrypt_with_key(password, order).value();

    EXPECT_EQ(support::run({"openssl", "pkeyutl", "-decrypt", "-pkeyopt", "rsa_padding_mode:pkcs1", "-inkey",
                            authority / "server.key", "-in", write_file("password", sealed_password)})
                  .output,
              password);
    const auto opened_with = [&](const std::string& key) {
        const ByteView iv = ByteView(sealed_order).first(8);
        return support::run({"openssl", "enc", "-d", "-des-ede3-cbc", "-K", to_hex(key), "-iv", to_hex(iv), "-in",
                             write_file("order", ByteView(sealed_order).subspan(8))});
    };
    EXPECT_EQ(opened_with(password).output, order);
    // A wrong key can still end in valid padding (about once in 256 tries), so only the text tells.
    EXPECT_NE(opened_with(std::string(password).replace(0, 1, "b")).output, order);
    EXPECT_FALSE(library.set_encrypt_method(0x2002));
}

TEST(Certificates, TellTheirOwnerAndTheirTimesInAnyZone) {
    setenv("TZ", "America/New_York", 1);
    tzset();
    const int64_t before = platform::system_clock().now();
    const Bytes certificate = certificate_of(
        plug_in_new_key("王五", {"--type", "sm2", "--owner", "甲1", "--entity", "", "--valid-from", "0"}));
    ZRQUtil library;
    EXPECT_EQ(library.certificate_info(certificate, zrq::kCertSubjectName), "王五");
    EXPECT_EQ(library.certificate_extension(certificate, "2.16.840.1.113732.2"), "甲1");
    EXPECT_FALSE(library.certificate_extension(certificate, "1.2.86.11.7.1.8"));
    EXPECT_EQ(library.certificate_entity(certificate), "甲1");
    EXPECT_THAT(library.certificate_time(certificate, zrq::kCertValidFrom).value(),
                testing::AllOf(testing::Ge(before), testing::Le(platform::system_clock().now())));
    EXPECT_FALSE(library.certificate_info(ByteView(certificate).first(100), zrq::kCertSubjectName));
}

TEST(Certificates, AreValidWhenTrustedAndInTheirTime) {
    Bytes good = certificate_of(plug_in_key());
    const Bytes early = certificate_of(plug_in_new_key("早", {"--type", "sm2", "--valid-from", "3600"}));
    const Bytes late = certificate_of(plug_in_new_key("晚", {"--type", "sm2", "--valid-until", "-60"}));
    EXPECT_EQ(validity_of(good), zrq::kOk);
    EXPECT_EQ(validity_of(early), zrq::kNotYetValid);
    EXPECT_EQ(validity_of(late), zrq::kExpired);

    good.back() ^= 1;
    EXPECT_EQ(validity_of(good), zrq::kNotTrusted);
    platform::remove_file(platform::config_folder() / "trust_anchors.pem");
    EXPECT_EQ(validity_of(early), zrq::kNotTrusted);
}

TEST(Certificates, MayComeFromAnSm2Authority) {
    const std::string key = support::home() / "ca.key";
    const std::string anchor = platform::config_folder() / "trust_anchors.pem";
    const std::string identity = "distid:1234567812345678";
    support::run({"openssl", "genpkey", "-algorithm", "SM2", "-out", key});
    support::run(
        {"openssl", "req", "-x509", "-key", key, "-subj", "/CN=CA", "-sm3", "-sigopt", identity, "-out", anchor});
    const std::string issued =
        support::run({"openssl", "x509", "-new", "-subj", "/CN=user", "-force_pubkey",
                      write_file("user.pub", support::run({"openssl", "pkey", "-in", key, "-pubout"}).output), "-CA",
                      anchor, "-CAkey", key, "-sm3", "-sigopt", identity, "-outform", "DER"})
            .output;
    EXPECT_EQ(validity_of(issued), zrq::kOk);
}

}  // namespace
