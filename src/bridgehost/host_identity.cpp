/*
 * Provides the certificate and key with which the host serves HTTPS, and makes the user's browsers
 * accept them. `host_identity` returns the pair kept in a private folder, or makes and stores a
 * new one when that pair is missing, damaged, mismatched or near its end. `trust_in_browsers` then
 * puts the certificate file into the Chromium store and the Firefox profiles by running certutil,
 * so it needs an identity that was made or loaded successfully.
 */
#include "bridgehost/host_identity.h"

#include <fcntl.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "common/log.h"
#include "crypto/openssl.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace web {
namespace {

constexpr char kCertificateName[] = "host-certificate.pem";
constexpr char kKeyName[] = "host-key.pem";
/// The name under which the browsers keep the certificate.
constexpr char kNickname[] = "InkDesk web bridge host";
constexpr long kValidDays = 3650;
/// A certificate closer than this to its end is made anew.
constexpr long kRenewDays = 30;
constexpr long kSecondsPerDay = 24 * 60 * 60;
constexpr char kCertutil[] = "/usr/bin/certutil";

using crypto::Owned;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;
using Memory = Owned<BIO, BIO_free_all>;

// Runs an OpenSSL PEM writer against a memory buffer and copies the text out. Empty means failure,
// which `host_identity` checks for.
std::string pem_of(const std::function<int(BIO*)>& write) {
    const Memory memory(BIO_new(BIO_s_mem()));
    if (!memory || write(memory.get()) != 1)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory.get(), &data);
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

bool add_extension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands as both issuer and subject because it signs itself. The key
    // identifier "hash" is computed from the subject's public key, so the key must be set before
    // that extension is added.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    const bool added = extension && X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added; null
    // is accepted.
    X509_EXTENSION_free(extension);
    return added;
}

/// A self-signed certificate for the loopback names that can sign nothing else: not a certificate authority, and
/// for server authentication only.
Certificate make_certificate(EVP_PKEY* key) {
    Certificate certificate(X509_new());
    unsigned char serial[16];
    if (!certificate || RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    // Clears the top bit, so the serial stays a positive number of at most 16 bytes: a first byte
    // of 0xFF becomes 0x7F, where DER would otherwise put a zero byte in front.
    serial[0] &= 0x7F;
    Owned<BIGNUM, BN_free> number(BN_bin2bn(serial, sizeof serial, nullptr));
    const std::string user = "InkDesk web bridge of uid " + std::to_string(geteuid());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    // The chain stops at the first step that fails. Version 2 is how X.509 writes v3, which
    // extensions require. The start lies one day back, so a clock that is somewhat behind still
    // accepts the certificate. Signing comes last because the signature covers all the fields
    // before it.
    const bool made =
        X509_set_version(certificate.get(), 2) == 1 && number &&
        BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get())) &&
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kSecondsPerDay) &&
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidDays * kSecondsPerDay) &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(user.c_str()), -1,
                                   -1, 0) == 1 &&
        X509_set_issuer_name(certificate.get(), name) == 1 && X509_set_pubkey(certificate.get(), key) == 1 &&
        add_extension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE") &&
        add_extension(certificate.get(), NID_key_usage, "critical,digitalSignature") &&
        add_extension(certificate.get(), NID_ext_key_usage, "serverAuth") &&
        add_extension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
        add_extension(certificate.get(), NID_subject_key_identifier, "hash") &&
        X509_sign(certificate.get(), key, EVP_sha256()) > 0;
    return made ? std::move(certificate) : nullptr;
}

/// The kept identity, when it is whole, its key matches and it is far enough from its end.
std::optional<HostIdentity> kept_identity(const platform::Path& folder) {
    const auto certificate_text = platform::read_file(folder / kCertificateName);
    const auto key_text = platform::read_file(folder / kKeyName);
    if (!certificate_text || !key_text)
        return std::nullopt;
    // The memory BIOs read the texts in place without copying, so the texts must outlive them.
    const Memory certificate_bio(BIO_new_mem_buf(certificate_text->data(), static_cast<int>(certificate_text->size())));
    const Memory key_bio(BIO_new_mem_buf(key_text->data(), static_cast<int>(key_text->size())));
    const Certificate certificate(PEM_read_bio_X509(certificate_bio.get(), nullptr, nullptr, nullptr));
    const Key key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
    if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1)
        return std::nullopt;
    // With 29 days left the end lies before this moment and the identity is made anew; with 31 it
    // is kept. A date that cannot be compared yields 0 and counts as too old.
    time_t soon = time(nullptr) + kRenewDays * kSecondsPerDay;
    if (X509_cmp_time(X509_get0_notAfter(certificate.get()), &soon) <= 0)
        return std::nullopt;
    return HostIdentity{std::string(as_text(*certificate_text)), std::string(as_text(*key_text)),
                        folder / kCertificateName};
}

}  // namespace

// On failure the identity is empty, without certificate, key or file path.
HostIdentity host_identity(const platform::Path& folder) {
    if (platform::make_private_folder(folder).empty())
        return {};
    if (auto kept = kept_identity(folder))
        return std::move(*kept);

    const Key key(EVP_EC_gen("P-256"));
    const Certificate certificate = key ? make_certificate(key.get()) : nullptr;
    if (!certificate)
        return {};
    HostIdentity identity{
        pem_of([&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); }),
        pem_of(
            [&](BIO* out) { return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr); }),
        folder / kCertificateName,
    };
    // The two files are replaced one after the other. If the second write fails, the new key
    // stands beside an old certificate or none, which `kept_identity` rejects, so the next start
    // makes a fresh pair.
    if (identity.certificate_pem.empty() || identity.key_pem.empty() ||
        !platform::replace_file(folder / kKeyName, identity.key_pem, platform::Access::kOwnerOnly) ||
        !platform::replace_file(identity.certificate_file, identity.certificate_pem, platform::Access::kOwnerOnly))
        return {};
    QZ_LOG(kInfo) << "made the host's certificate " << identity.certificate_file;
    return identity;
}

namespace {

// True only when certutil started and exited with 0. It waits without a time limit.
bool run_certutil(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kCertutil);
    // Its complaints, such as that there is no earlier certificate to delete, are no news.
    const platform::Descriptor quiet(open("/dev/null", O_WRONLY | O_CLOEXEC));
    auto process = platform::Process::start({.arguments = arguments, .output = quiet.get(), .errors = quiet.get()});
    return process && process->wait(platform::Deadline::never()) == 0;
}

/// Puts the certificate into one NSS store, in place of an earlier one of the same name.
bool trust_in(const platform::Path& store, const HostIdentity& identity) {
    const std::string database = "sql:" + store.native();
    // Each run deletes one certificate of that name, so it repeats until certutil finds none or
    // fails. Leftovers of earlier identities would otherwise stay under the same nickname.
    while (run_certutil({"-D", "-d", database, "-n", kNickname}))
        ;
    // "P,," trusts the certificate as a peer for TLS only; it gains no power to vouch for other
    // certificates.
    return run_certutil({"-A", "-d", database, "-n", kNickname, "-t", "P,,", "-i", identity.certificate_file.native()});
}

}  // namespace

// Returns the stores that took the certificate. A store that fails is logged and does not keep the
// others from being tried.
std::vector<platform::Path> trust_in_browsers(const HostIdentity& identity, const platform::Path& home) {
    std::vector<platform::Path> trusting;
    if (identity.certificate_file.empty() || home.empty())
        return trusting;
    if (access(kCertutil, X_OK) != 0) {
        QZ_LOG(kWarn) << "no " << kCertutil << " (libnss3-tools): the browsers are not told to trust the host";
        return trusting;
    }
    std::vector<platform::Path> stores;
    const platform::Path chromium = home / ".pki/nssdb";
    std::error_code error;
    // A store is created, with an empty password, only where none exists yet. A failure here is
    // not reported at once, as adding the certificate below then fails and is logged.
    if (!std::filesystem::exists(chromium / "cert9.db", error) && !platform::make_private_folder(chromium).empty())
        run_certutil({"-N", "-d", "sql:" + chromium.native(), "--empty-password"});
    stores.push_back(chromium);
    // With the error code, a missing Firefox folder gives an empty walk instead of an exception.
    // Only folders that hold a cert9.db count as profiles.
    for (const auto& entry : std::filesystem::directory_iterator(home / ".mozilla/firefox", error))
        if (std::filesystem::exists(entry.path() / "cert9.db", error))
            stores.push_back(entry.path());
    for (const platform::Path& store : stores) {
        if (trust_in(store, identity))
            trusting.push_back(store);
        else
            QZ_LOG(kWarn) << "the browser store " << store << " could not be told to trust the host";
    }
    return trusting;
}

}  // namespace web
