/*
 * Creates a small certificate authority in a folder and issues certificates from it.
 * Authority::create makes the keys and certificates of the authority, the server and the time
 * stamper and saves them as PEM files; the constructor and the two getters read them back through
 * load. All certificates, the self-signed one included, are built by make_certificate, whose steps
 * depend on their order. Failures surface as exceptions, mostly through require.
 */
#include "sim/authority.h"

#include <openssl/x509v3.h>

#include <future>
#include <stdexcept>

#include "crypto/private_key.h"
#include "crypto/random.h"
#include "crypto/rsa.h"
#include "platform/clock.h"

namespace sim {
namespace {

using crypto::Owned;
using Extension = Owned<X509_EXTENSION, X509_EXTENSION_free>;

// X.509 allows a serial number 20 bytes at most. These 15 stay within that even when a leading
// zero is needed to keep the number positive.
constexpr size_t kSerialNumberSize = 15;

/// In the notation of OpenSSL's configuration files.
std::map<int, const char*> standard_extensions(Purpose purpose) {
    std::map<int, const char*> extensions = {{NID_basic_constraints, "critical,CA:FALSE"},
                                             {NID_subject_key_identifier, "hash"},
                                             {NID_authority_key_identifier, "keyid"},
                                             {NID_key_usage, "critical,digitalSignature,nonRepudiation"}};
    // An authority signs certificates and revocation lists instead of documents. Its own
    // certificate is the root, so it has no issuer's key to point to.
    if (purpose == Purpose::kAuthority) {
        extensions[NID_basic_constraints] = "critical,CA:TRUE";
        extensions[NID_key_usage] = "critical,keyCertSign,cRLSign";
        extensions.erase(NID_authority_key_identifier);
    } else if (purpose == Purpose::kEnvelopes) {
        extensions[NID_key_usage] = "critical,keyEncipherment";
    } else if (purpose == Purpose::kTimeStamps) {
        // Time-stamp verifiers expect this usage to be present and critical. The signing key usage
        // from the defaults stays.
        extensions[NID_ext_key_usage] = "critical,timeStamping";
    }
    return extensions;
}

// The value of an extension is an octet string that holds DER, so the text is first encoded as a
// UTF8String: "AB" becomes 0C 02 41 42. An OID that does not parse leads to a null extension,
// which add_extensions refuses.
Extension text_extension(const std::string& oid, const std::string& text) {
    const Owned<ASN1_OBJECT, ASN1_OBJECT_free> object(OBJ_txt2obj(oid.c_str(), /*no_name=*/1));
    const Owned<ASN1_STRING, ASN1_STRING_free> string(ASN1_UTF8STRING_new());
    const Owned<ASN1_STRING, ASN1_STRING_free> value(ASN1_OCTET_STRING_new());
    ASN1_STRING_set(string.get(), text.data(), static_cast<int>(text.size()));
    const Bytes der = crypto::to_der(string.get(), i2d_ASN1_UTF8STRING);
    ASN1_STRING_set(value.get(), der.data(), static_cast<int>(der.size()));
    return Extension(X509_EXTENSION_create_by_OBJ(nullptr, object.get(), /*critical=*/0, value.get()));
}

void add_extensions(X509* certificate, X509* issuer, const CertificateOrder& order) {
    const auto add = [&](const Extension& extension) {
        // X509_add_ext stores a copy, so the caller's extension may be freed right after; -1
        // appends it.
        require(extension && X509_add_ext(certificate, extension.get(), -1), "cannot add an extension");
    };
    X509V3_CTX context{};
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    for (const auto& [nid, value] : standard_extensions(order.purpose))
        add(Extension(X509V3_EXT_nconf_nid(nullptr, &context, nid, value)));
    for (const auto& [oid, text] : order.extensions)
        add(text_extension(oid, text));
}

/// Without an issuer, the certificate is signed by its own key.
crypto::Certificate make_certificate(const CertificateOrder& order, const Credentials* issuer) {
    crypto::Certificate made(X509_new());
    X509* certificate = made.get();
    // A self-signed certificate is its own issuer. Its subject name must therefore be set before
    // the issuer name is copied from it below.
    X509* issuer_certificate = issuer ? issuer->certificate.get() : certificate;
    const ByteView name = order.name;
    require(X509_NAME_add_entry_by_NID(X509_get_subject_name(certificate), NID_commonName, MBSTRING_UTF8, name.data(),
                                       static_cast<int>(name.size()), -1, 0),
            "a name takes 1 to 64 characters of UTF-8");
    require(X509_set_version(certificate, X509_VERSION_3) &&
                BN_to_ASN1_INTEGER(crypto::big_number(crypto::random_bytes(kSerialNumberSize)).get(),
                                   X509_get_serialNumber(certificate)) &&
                X509_set_issuer_name(certificate, X509_get_subject_name(issuer_certificate)) &&
                ASN1_TIME_set(X509_getm_notBefore(certificate), order.valid_from) &&
                ASN1_TIME_set(X509_getm_notAfter(certificate), order.valid_until) &&
                X509_set_pubkey(certificate, order.key),
            "cannot fill in a certificate");
    // Comes after the public key is set, because the subject key identifier is a hash of that key.
    // The authority key identifier is taken from the issuer's certificate.
    add_extensions(certificate, issuer_certificate, order);
    // Signing is last since the signature covers everything above. X509_sign gives the signature's
    // size, or 0 on failure. Without an issuer order.key has to include the private half;
    // otherwise the public half is enough.
    require(X509_sign(certificate, issuer ? issuer->key.get() : order.key, EVP_sha256()) > 0,
            "cannot sign a certificate");
    return made;
}

// A missing file reads as empty bytes, which yield no certificate or key, so one check covers
// files that are absent and files that do not parse. Only the first certificate in the PEM is
// used.
Credentials load(const platform::Path& folder, const std::string& role) {
    const auto file = [&](const char* suffix) {
        return platform::read_file(folder / (role + suffix)).value_or(Bytes());
    };
    auto certificates = crypto::certificates_from_pem(file(".pem"));
    crypto::Key key = crypto::private_key_from_pem(file(".key"));
    require(key && !certificates.empty(), "cannot read " + role + ".pem and " + role + ".key in " + folder.native());
    return {std::move(certificates.front()), std::move(key)};
}

}  // namespace

void require(bool condition, const std::string& complaint) {
    if (!condition)
        throw std::runtime_error(complaint);
}

void save(const platform::Path& path, ByteView bytes) {
    // Empty bytes are refused, so a failed encoding never replaces a file. The path is made
    // absolute because a bare "ca.pem" has no parent folder to create.
    require(!bytes.empty() && platform::make_folders(std::filesystem::absolute(path).parent_path()) &&
                platform::replace_file(path, bytes, platform::Access::kOwnerOnly),
            "cannot write " + path.native());
}

void Authority::create(const platform::Path& folder) {
    // The key file marks a folder as taken, and the check comes before any work, so an existing
    // authority is not overwritten.
    require(!platform::file_exists(folder / "ca.key"), folder.native() + " already holds an authority");
    // RSA generation is slow, so the three keys are made on threads of their own. If something
    // throws meanwhile, the futures from std::async wait for their threads as they are destroyed.
    const auto new_key = [] { return std::async(std::launch::async, crypto::rsa::generate, kRsaBits); };
    auto ca_key = new_key();
    auto server_key = new_key();
    auto time_stamp_key = new_key();

    // They reach back in time, so that certificates which have long expired can be issued too.
    const int64_t now = platform::system_clock().now();
    const auto make = [&](const std::string& role, CertificateOrder order, crypto::Key key, const Credentials* issuer) {
        order.key = key.get();
        order.valid_from = now - kTenYears;
        order.valid_until = now + 3 * kTenYears;
        // The braces evaluate from left to right: the certificate is made while key still owns
        // what order.key points to, and only then does the ownership move.
        Credentials made{make_certificate(order, issuer), std::move(key)};
        // The certificate is saved before the key, so if ca.pem cannot be written there is no
        // ca.key to block another attempt.
        save(folder / (role + ".pem"), crypto::certificate_pem(made.certificate.get()));
        save(folder / (role + ".key"), crypto::private_key_pem(made.key.get()));
        return made;
    };
    // Made first, as the other two are signed with it.
    const Credentials ca = make("ca", {Purpose::kAuthority, "InkDesk Try-out CA"}, ca_key.get(), nullptr);
    make("server", {Purpose::kEnvelopes, "InkDesk Try-out Server"}, server_key.get(), &ca);
    make("tsa", {Purpose::kTimeStamps, "InkDesk Try-out Time Stamps"}, time_stamp_key.get(), &ca);
}

Authority::Authority(const platform::Path& folder) : m_folder(folder), m_ca(load(folder, "ca")) {}

// Reads the files anew on each call, so the caller owns the result and a folder without them
// throws here, not in the constructor.
Credentials Authority::server() const {
    return load(m_folder, "server");
}

Credentials Authority::time_stamper() const {
    return load(m_folder, "tsa");
}

// The dates, key and extensions are taken from the order as they are; the key is only borrowed for
// the call.
crypto::Certificate Authority::issue(const CertificateOrder& order) const {
    return make_certificate(order, &m_ca);
}

}  // namespace sim
