/*
 * Opens the certificate dialog through its exported call, with a test key's certificate or broken
 * input, and checks the returned code and what a user would read. The call does not return while
 * the dialog is up, so the reading runs from a timer queued beforehand, inside the dialog's own
 * event loop. The expected fingerprint comes from the openssl program, independent of the dialog's
 * own computation.
 */
#include <gmock/gmock.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "CertPeekUI.h"
#include "crypto/certificate.h"
#include "support/application.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "support/programs.h"

namespace {

using testing::Contains;
using testing::Pair;

Bytes certificate_of_key() {
    const support::UsbKey key = support::plug_in_key(support::KeyType::kRsa);
    const auto chain = crypto::certificates_from_pem(support::read_bytes(key.folder / "certificate.pem"));
    return crypto::certificate_der(chain.at(0).get());
}

/// The SHA-256 fingerprint as openssl tells it, in hex without colons.
std::string fingerprint_by_openssl(ByteView der) {
    const platform::Path file = support::write_file("certificate.der", der);
    std::string line =
        support::run({"openssl", "x509", "-inform", "DER", "-noout", "-fingerprint", "-sha256", "-in", file.native()})
            .output;
    // Turns "...Fingerprint=AB:CD\n" into "ABCD" together with the next line. Without a '=',
    // find() gives npos, npos + 1 wraps to 0 and the whole output is kept, so a failed run shows
    // up in the comparison.
    line = line.substr(line.find('=') + 1);
    std::erase_if(line, [](char c) { return c == ':' || c == '\n'; });
    return line;
}

// A label with a buddy widget becomes a pair in fields, one without becomes a heading. An empty
// title tells that no dialog was read.
struct Shown {
    std::string title;
    std::vector<std::string> headings;
    std::vector<std::pair<std::string, std::string>> fields;
};

/// What the dialog that the call opens shows; the dialog is closed with its button.
Shown shown_by(const std::function<int()>& call, int& result) {
    Shown shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown.title = dialog->windowTitle().toStdString();
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (const QWidget* field = label->buddy())
                shown.fields.emplace_back(label->text().toStdString(),
                                          qobject_cast<const QLineEdit*>(field)->text().toStdString());
            else
                shown.headings.push_back(label->text().toStdString());
        }
        // Must come after the reading: the click closes the dialog and lets the call return.
        // Without it the test would hang in the modal loop.
        dialog->findChild<QPushButton*>()->click();
    });
    result = call();
    return shown;
}

}  // namespace

TEST(CertificateDialog, RefusesWhatIsNoCertificateAndShowsNothing) {
    const support::Application application;
    const Bytes certificate = certificate_of_key();
    // The outer DER header survives the cut and still announces the full length, so the parser
    // must notice that the bytes run out.
    const Bytes truncated(certificate.begin(),
                          certificate.begin() + static_cast<std::ptrdiff_t>(certificate.size() / 2));
    const struct {
        const char* name;
        const unsigned char* der;
        int length;
    } cases[] = {
        {"no bytes", nullptr, 0},
        {"a null pointer with a length", nullptr, 10},
        {"a negative length", certificate.data(), -1},
        {"half a certificate", truncated.data(), static_cast<int>(truncated.size())},
        {"text", reinterpret_cast<const unsigned char*>("-----BEGIN"), 10},
    };
    for (const auto& c : cases) {
        int result = -1;
        const Shown shown =
            shown_by([&] { return AW_ShowCertPeekUI(platform::WindowHandle::kNone, c.der, c.length); }, result);
        EXPECT_EQ(result, kCertPeekInvalidCertificate) << c.name;
        EXPECT_TRUE(shown.title.empty()) << c.name;
    }
}

TEST(CertificateDialog, ShowsWhoHoldsTheCertificateWhoIssuedItAndItsFingerprint) {
    const support::Application application;
    const Bytes certificate = certificate_of_key();
    int result = -1;
    const Shown shown = shown_by(
        [&] {
            return AW_ShowCertPeekUI(platform::WindowHandle::kNone, certificate.data(),
                                     static_cast<int>(certificate.size()));
        },
        result);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown.title, "证书信息");
    // Stops the test here on another count, as the next lines index both headings.
    ASSERT_EQ(shown.headings.size(), 2u);
    EXPECT_EQ(shown.headings[0], "张三");
    EXPECT_TRUE(shown.headings[1].starts_with("由 ") && shown.headings[1].ends_with(" 颁发")) << shown.headings[1];
    EXPECT_THAT(shown.fields, Contains(Pair("使用者", testing::HasSubstr("CN=张三"))));
    // The match is exact, so the dialog has to show upper-case hex without colons, as openssl's
    // digits are.
    EXPECT_THAT(shown.fields, Contains(Pair("指纹 (SHA-256)", fingerprint_by_openssl(certificate))));
    EXPECT_THAT(shown.fields, Contains(Pair("公钥", "RSA (2048 位)")));
}
