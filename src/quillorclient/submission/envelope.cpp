/*
 * Builds a hybrid envelope: the text is enciphered with Triple DES under a fresh random password,
 * and the password is enciphered for the certificate. encrypt_by_cert() takes the steps in turn
 * and stops at the first that fails. The helpers log the library's error and return something
 * empty, which encrypt_by_cert() turns into a code. The envelope is complete only when the result
 * is 0, since earlier steps may have filled a part of it.
 */
#include "envelope.h"

#include "certlib/zrq_util.h"
#include "common/log.h"
#include "crypto/random.h"

namespace {

enum Code : uint32_t {
    kNoLibrary = 0x0A01000C,
    kNoPlainText = 0x0A010014,
    kPasswordNotEnciphered = 0x0A010016,
    kDataNotEnciphered = 0x0A010017,
    kNoSerialNumber = 0x0A010018,
    kNoCertificate = 0x0A010023,
};

/// Means nothing to our library; another in its place may expect it.
constexpr int32_t kUserConfigItem = 7;

constexpr size_t kPasswordLength = 24;
/// The back quote is there twice.
constexpr std::string_view kPasswordCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    R"(`~!@#$%^&*()_+`-={}[]|\"'/.,<>?)";
// 62 letters and digits plus 31 signs. The table must not grow beyond 128 entries, because
// random_password() draws an index of seven bits and could not reach the rest.
static_assert(kPasswordCharacters.size() == 93);

SecretBytes random_password() {
    Bytes password;
    password.reserve(kPasswordLength);
    // An index runs from 0 to 127, and the 35 values from 93 up are thrown away, so 24 characters
    // take about 33 draws on average. With a remainder, entries 0 to 34 would come up twice as
    // often as the others.
    while (password.size() < kPasswordLength) {
        // Drawing again, rather than taking a remainder, keeps every entry equally likely.
        if (const size_t index = crypto::random_bytes(1).front() & 0x7F; index < kPasswordCharacters.size())
            password.push_back(static_cast<uint8_t>(kPasswordCharacters[index]));
    }
    return SecretBytes(std::move(password));
}

// An empty text stands for failure, so a certificate whose serial number comes back empty is
// refused as well.
std::string getServerCertSN(ZRQUtil& library, ByteView certificate) {
    QZ_LOG(kInfo) << "GetCertificateInfo";
    const auto serial = library.certificate_info(certificate, zrq::kCertSerialNumber);
    if (serial)
        QZ_LOG(kOk) << "get cert SN successful";
    else
        QZ_LOG(kError) << "get cert SN failed, ret = " << library.last_error();
    return serial.value_or("");
}

// Makes a second attempt with the same arguments before giving up; the first failure is therefore
// logged only as a warning.
Bytes encryptByServerCert(ZRQUtil& library, ByteView certificate, ByteView password) {
    if (auto enciphered = library.encrypt_for(certificate, password))
        return std::move(*enciphered);
    QZ_LOG(kWarn) << "encryptByServerCert first failed. ret = " << library.last_error();
    if (auto enciphered = library.encrypt_for(certificate, password))
        return std::move(*enciphered);
    QZ_LOG(kError) << "encryptByServerCert second failed. ret = " << library.last_error();
    return {};
}

Bytes encryptByPassword(ZRQUtil& library, ByteView password, ByteView plain) {
    // The method is a setting of the library object and has to be in place before the data is
    // enciphered.
    if (!library.set_encrypt_method(zrq::kTripleDesCbc)) {
        QZ_LOG(kError) << "SOF_SetEncryptMethod failed, ret = " << library.last_error();
        return {};
    }
    if (auto enciphered = library.encrypt_with_key(password, plain))
        return std::move(*enciphered);
    QZ_LOG(kError) << "SOF_SymEncryptData failed, ret = " << library.last_error();
    return {};
}

// Logs and hands the code back, so that each check in encrypt_by_cert() can end in a single
// return.
uint32_t failed(Code code, std::string_view text) {
    QZ_LOG(kError) << text;
    return code;
}

}  // namespace

uint32_t encrypt_by_cert(ByteView plain, ByteView certificate, Envelope& envelope) {
    if (plain.empty())
        return failed(kNoPlainText, "no data for encrypt_by_cert");
    if (certificate.empty())
        return failed(kNoCertificate, "cert data empty for encrypt_by_cert");
    // The library object lives for this one call, and nothing is asked of it before ready() has
    // confirmed that it can be used.
    ZRQUtil library;
    if (!library.ready())
        return failed(kNoLibrary, "cannot use " + library.library().path().native());
    library.set_user_config(kUserConfigItem, "off");

    envelope.certificate_serial = getServerCertSN(library, certificate);
    if (envelope.certificate_serial.empty())
        return failed(kNoSerialNumber, "getServerCertSN failed");
    // Each call draws its own password, which is used twice: as the text enciphered for the
    // certificate, and as the key for the data.
    const SecretBytes password = random_password();
    envelope.password = encryptByServerCert(library, certificate, password.view());
    if (envelope.password.empty())
        return failed(kPasswordNotEnciphered, "encryptByServerCert failed");
    envelope.data = encryptByPassword(library, password.view(), plain);
    return envelope.data.empty() ? failed(kDataNotEnciphered, "encryptByPassword failed") : 0;
}
