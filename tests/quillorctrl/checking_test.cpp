/*
 * Makes signatures with the engine itself, with the openssl program or from a published example,
 * then verifies them whole, damaged, recombined or relabelled. Verification is examined in
 * separate layers: whether the value fits the content, whether its time stamp fits the value,
 * whether an event certificate belongs to the document, and whether the signer leads to a trusted
 * authority. Many tests include an accepted control beside the refused variants, so that a refusal
 * can be put down to the one thing changed. The helpers for damaging and renaming keep the length
 * of a value, which leaves its DER structure readable.
 */
#include "crypto/certificate.h"
#include "crypto/sm2.h"
#include "der.h"
#include "driver.h"
#include "pkcs7.h"
#include "platform/clock.h"
#include "platform/folders.h"

namespace {

using support::hex;
using support::VerificationServer;
using support::write_file;

// The server is needed only while signing, for the certificate and the time stamp; it is gone when
// the caller verifies the returned value.
std::string signed_by_hand(SIG_ALG algorithm, std::string_view content = kContent) {
    const VerificationServer server;
    Engine engine(kByHand, algorithm);
    engine.set_timestamp_attr(true);
    EXPECT_EQ(engine.sign(content), 0U);
    return engine.get(&Engine::get_sign_value);
}

/// The value with one bit changed in the middle of `part`.
std::string damaged(std::string value, ByteView part) {
    // The first occurrence of the part is the one changed. Flipping a bit instead of removing a
    // byte keeps all DER lengths right, so the signature check has to notice the damage, not the
    // parser.
    value.at(value.find(as_text(part)) + part.size() / 2) ^= 1;
    return value;
}

TEST(Checking, OneChangedBitFails) {
    for (const SIG_ALG algorithm : {SIG_ALG_RSA, SIG_ALG_SM2}) {
        const std::string value = signed_by_hand(algorithm);
        const ql::SignedData parts(value);
        // The time stamp token is a signed structure of its own inside the value. Its bytes can
        // therefore be found and damaged there without touching the signer's signature.
        const ql::SignedData token(parts.time_stamp_token());
        Engine engine(kByKey, algorithm);
        EXPECT_EQ(engine.verify(value + std::string(1000, 0)), 0U) << "with the unused room of a PDF";
        EXPECT_EQ(engine.verify(value, damaged(kContent, kContent)), ql::kSignatureNotValid);
        EXPECT_NE(engine.get(&Engine::get_singer_by_cert), "") << "the signer of a failed signature is known";
        EXPECT_EQ(engine.get(&Engine::get_time_stamp_data), "");
        EXPECT_EQ(engine.verify(damaged(value, parts.signature())), ql::kSignatureNotValid);
        EXPECT_EQ(engine.verify(damaged(value, token.signature())), ql::kTimeStampNotValid);
        EXPECT_EQ(engine.verify(damaged(value, token.content())), ql::kTimeStampNotValid);
        // One byte short breaks the outer DER length, which is a different failure from a wrong
        // signature. The empty certificate below shows that nothing is left over from the earlier,
        // readable values.
        EXPECT_EQ(engine.verify(value.substr(0, value.size() - 1)), ql::kSignatureUnreadable);
        EXPECT_EQ(engine.get(&Engine::get_der_cert), "");
    }
}

TEST(Checking, TheTimeStampOfAnotherSignatureDoesNotCount) {
    // Both sign the same content, but SM2 uses a fresh random number each time, so the signature
    // values differ. A token covers one signature value and cannot serve the other.
    const ql::SignedData own(signed_by_hand(SIG_ALG_SM2));
    const ql::SignedData other(signed_by_hand(SIG_ALG_SM2));
    // Rebuilt from the content, not read from the value. The signature covers these attributes, so
    // the first expectation below also proves that the rebuilt bytes match the signed ones.
    const Bytes attributes = ql::signed_attributes(ql::kSm2Pkcs7, ql::digest_of(kContent, EVP_sm3()));
    const auto check_with = [&](ByteView token) {
        const Bytes value =
            ql::write_detached_pkcs7(ql::kSm2Pkcs7, {own.certificate(), attributes, own.signature(), token});
        return Engine(kByKey, SIG_ALG_SM2).verify(as_text(value));
    };
    EXPECT_EQ(check_with(own.time_stamp_token()), 0U);
    EXPECT_EQ(check_with(other.time_stamp_token()), ql::kTimeStampNotValid);
}

TEST(Checking, AnEventCertificateIsGoodForItsOwnDocumentOnly) {
    const auto length = static_cast<int>(kDocument.size());
    Engine engine(kByKey, SIG_ALG_SM2);
    ASSERT_EQ(engine.verify(signed_by_hand(SIG_ALG_SM2)), 0U);
    // The argument says how many leading bytes of the content were the document when the
    // certificate was issued. The document has 31 bytes: 31 matches, 30 gives another digest, and
    // 71, the whole content, is out of range because it leaves no room for the update.
    EXPECT_EQ(engine.verify_cert_hash(length), 0U);
    EXPECT_EQ(engine.verify_cert_hash(length - 1), 0x0A01001FU);
    EXPECT_EQ(engine.verify_cert_hash(static_cast<int>(kContent.size())), 0x0A01000BU);
    EXPECT_EQ(engine.verify_cert_hash(-1), 0x0A01000BU);

    // The bit is changed before signing, so the signature is good. The certificate was still
    // requested for the unchanged kDocument, and only the check of its hash reveals the
    // difference.
    const std::string swapped = damaged(kContent, kDocument);
    ASSERT_EQ(engine.verify(signed_by_hand(SIG_ALG_SM2, swapped), swapped), 0U);
    EXPECT_EQ(engine.verify_cert_hash(length), 0x0A01001FU);
}

TEST(Checking, TakesSignaturesOfOtherTools) {
    const std::string rsa = support::authority() / "tsa";
    const std::string curve = support::home() / "curve";
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=Curve",
             "-keyout", curve + ".key", "-out", curve + ".pem"});
    // The engine is created for RSA in every row, yet the ECDSA row is accepted: the signature is
    // read by the algorithm it names. The last row is refused because it carries no certificate to
    // verify with.
    const struct {
        const std::string& signer;
        std::vector<std::string> options;
        bool accepted = true;
    } cases[] = {
        {rsa, {"-md", "sha256", "-certfile", support::authority() / "ca.pem"}},
        {rsa, {"-md", "sha512", "-noattr"}},
        {rsa, {"-md", "sha256", "-keyopt", "rsa_padding_mode:pss"}},
        {curve, {"-md", "sha384", "-cades"}},
        {rsa, {"-md", "md5"}, false},
        {rsa, {"-md", "sha1", "-nocerts"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command = {"cms",     "-sign",           "-binary", "-outform",       "DER",
                                            "-signer", c.signer + ".pem", "-inkey",  c.signer + ".key"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        const std::string value = openssl(command, kContent);
        Engine engine(kByKey, SIG_ALG_RSA);
        EXPECT_EQ(engine.verify(value) == 0, c.accepted) << c.options.back();
        EXPECT_NE(engine.verify(value, kDocument), 0U) << c.options.back();
        // The length 1 is within range, so the code means a missing match, not a bad length.
        EXPECT_EQ(engine.verify_cert_hash(1), 0x0A01001FU) << "no event certificate";
    }
}

TEST(Checking, ASignerIsTrustedThroughTheAuthoritiesAtTheTimeOfSigning) {
    const int64_t now = platform::system_clock().now();
    constexpr int64_t kDay = 24 * 60 * 60;
    const support::UsbKey honest = support::plug_in_key();
    // Valid from ten to five days ago: seven days ago lies within that period, the present does
    // not.
    const support::UsbKey expired = support::plug_in_new_key(
        "王五", {"--valid-from", std::to_string(-10 * kDay), "--valid-until", std::to_string(-5 * kDay)});
    const std::string forged = support::home() / "forged";
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-utf8", "-subj", "/CN=张三", "-keyout", forged + ".key",
             "-out", forged + ".pem"});
    // The forged key was written without a password, so openssl has no use for the PIN there; one
    // command serves all three keys. The -binary option stops openssl from converting line ends
    // before it signs.
    const auto signed_with = [&](const std::string& certificate, const std::string& key) {
        return openssl({"cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer", certificate, "-inkey",
                        key, "-passin", std::string("pass:") + support::kKeyPin},
                       kContent);
    };
    const auto in = [](const support::UsbKey& key, const char* file) { return (key.folder / file).native(); };
    const std::string by_honest = signed_with(in(honest, "certificate.pem"), in(honest, "private_key.pem"));
    const std::string by_expired = signed_with(in(expired, "certificate.pem"), in(expired, "private_key.pem"));
    const std::string by_forger = signed_with(forged + ".pem", forged + ".key");

    const struct {
        const char* name;
        const std::string& value;
        int64_t moment;
        uint32_t code;
    } cases[] = {
        {"issued by the authority", by_honest, now, 0},
        {"expired, at the time of signing", by_expired, now - 7 * kDay, 0},
        {"expired, at a time after it", by_expired, now, ql::kCertificateNotTrusted},
        {"self-made of the same name", by_forger, now, ql::kCertificateNotTrusted},
    };
    for (const auto& c : cases) {
        Engine engine(kByKey, SIG_ALG_RSA);
        // Verification only proves that the value fits the certificate inside it, which a forger
        // can achieve as well. Trust in that certificate is the separate question of the next
        // call.
        ASSERT_EQ(engine.verify(c.value), 0U) << c.name << ": each value fits its own certificate";
        EXPECT_EQ(engine.verify_cert_trust(c.moment), c.code) << c.name;
    }

    // The certificate beside a PKCS#1 value comes alone.
    Engine beside(kByKey, SIG_ALG_RSA, MSG_FMT_PKCS1);
    beside.put(&Engine::set_der_cert, to_text(support::read_bytes(support::authority() / "ca.pem")));
    EXPECT_EQ(beside.verify_cert_trust(now), ql::kCertificateNotTrusted) << "PEM is no DER";
    const std::string ca_der = openssl({"x509", "-in", support::authority() / "ca.pem", "-outform", "DER"});
    beside.put(&Engine::set_der_cert, ca_der);
    EXPECT_EQ(beside.verify_cert_trust(now), 0U) << "an authority vouches for itself";

    // Comes last because it takes away the authorities that all checks above rely on. Having no
    // authority at all is reported differently from a signer whom the authorities do not know.
    platform::remove_file(platform::config_folder() / "trust_anchors.pem");
    Engine alone(kByKey, SIG_ALG_RSA);
    ASSERT_EQ(alone.verify(by_honest), 0U);
    EXPECT_EQ(alone.verify_cert_trust(now), ql::kNoTrustedAuthority);
}

TEST(Checking, ATimeStampWhoseSignerIsNotTrustedCountsAsNone) {
    const std::string value = signed_by_hand(SIG_ALG_RSA);
    Engine engine(kByKey, SIG_ALG_RSA);
    ASSERT_EQ(engine.verify(value), 0U);
    EXPECT_EQ(engine.get(&Engine::get_time_stamp_data).size(), 14U);

    // Replacing the authority changes the result of the same engine for the same value, so the
    // outcome of the first verification is not reused. An untrusted stamp only loses its time,
    // whereas a damaged one makes the verification fail.
    support::trust(support::new_authority("other"));
    EXPECT_EQ(engine.verify(value), 0U) << "the signature itself is sound";
    EXPECT_EQ(engine.get(&Engine::get_time_stamp_data), "");
}

TEST(Checking, OnlyATimeStampAuthorityVouchesForATime) {
    // Anyone whom the authority knows could sign the time of a stamp and put it beside another's signature, as the
    // stamp is not part of what that signature covers.
    const ql::SignedData own(signed_by_hand(SIG_ALG_SM2));
    const ql::SignedData genuine(own.time_stamp_token());
    const ByteView stamped_time = genuine.content();
    const Bytes attributes = ql::signed_attributes(ql::kSm2Pkcs7, ql::digest_of(kContent, EVP_sm3()));
    const support::UsbKey user = support::plug_in_key();
    // Signs the genuine stamp's content again with the given key. That content still refers to
    // own's signature, so the new token fits in every respect but its signer. The content type is
    // the one for time stamp information, and -nodetach keeps the content inside the token.
    const auto stamped_by = [&](const platform::Path& certificate, const platform::Path& key) {
        const std::string token = openssl({"cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
                                           "-econtent_type", "1.2.840.113549.1.9.16.1.4", "-signer", certificate,
                                           "-inkey", key, "-passin", std::string("pass:") + support::kKeyPin},
                                          stamped_time);
        const Bytes value =
            ql::write_detached_pkcs7(ql::kSm2Pkcs7, {own.certificate(), attributes, own.signature(), token});
        Engine engine(kByKey, SIG_ALG_SM2);
        EXPECT_EQ(engine.verify(as_text(value)), 0U) << "the signature itself is sound";
        return engine.get(&Engine::get_time_stamp_data);
    };
    const platform::Path authority = support::authority();
    // The control: a token remade this way by the real time stamp key is accepted, so the empty
    // time below is due to the certificate alone.
    EXPECT_EQ(stamped_by(authority / "tsa.pem", authority / "tsa.key").size(), 14U);
    EXPECT_EQ(stamped_by(user.folder / "certificate.pem", user.folder / "private_key.pem"), "")
        << "a signer's certificate is not one for time stamps";
}

TEST(Checking, TakesTheExampleOfTheSm2Standard) {
    // GM/T 0003.5, annex A.
    const Bytes point =
        hex("09F9DF311E5421A150DD7D161E4BC5C672179FAD1833FC076BB08FF356F35020"
            "CCEA490CE26775A52DC6EA718CC1AA600AED05FBF35E084A6632F6072DA9AD13");
    const Bytes signature =
        hex("F5A03B0648D2C4630EEAC513E1BB81A15944DA3827D5B74143AC7EACEEE720B3"
            "B1B6AA29DF212FD8763182BC0D421CA1BB9038FD1F7F42D4840B69C485BBC1AA");
    // The example gives only a bare point, x and y of 32 bytes each. Wrapped as a public key, it
    // can be put into a certificate signed by the test authority; the example's private key is not
    // needed.
    const Bytes public_key = crypto::to_der<EVP_PKEY>(crypto::sm2::public_key(point).get(), i2d_PUBKEY);
    const std::string certificate =
        openssl({"x509", "-new", "-subj", "/CN=Example", "-force_pubkey", write_file("example.pub", public_key), "-key",
                 support::authority() / "ca.key", "-outform", "DER"});
    // An SM2 digest covers the signer's identifier and public key as well as the message, hence
    // the point as an argument. The engine receives this finished digest in place of the content.
    const std::string digest = to_text(crypto::sm2::message_digest(point, "message digest"));

    Engine engine(kByKey, SIG_ALG_SM2, MSG_FMT_PKCS1);
    engine.put(&Engine::set_der_cert, certificate);
    // The same signature is accepted in two forms: r and s as 64 plain bytes, and as a DER
    // sequence.
    EXPECT_EQ(engine.verify(as_text(signature), digest), 0U);
    EXPECT_EQ(engine.verify(as_text(crypto::sm2::signature_to_der(signature)), digest), 0U);
    EXPECT_NE(engine.verify(damaged(to_text(signature), signature), digest), 0U);

    // OpenSSL reads the example as we do.
    const auto openssl_verify = [&](std::string_view message) {
        // With -rawin openssl computes the digest itself from the message and the identifier,
        // which confirms message_digest independently.
        return support::run({"openssl", "pkeyutl", "-verify", "-rawin", "-digest", "sm3", "-pkeyopt",
                             "distid:1234567812345678", "-pubin", "-keyform", "DER", "-inkey",
                             write_file("example.pub", public_key), "-in", write_file("message", message), "-sigfile",
                             write_file("signature", crypto::sm2::signature_to_der(signature))})
            .status;
    };
    EXPECT_EQ(openssl_verify("message digest"), 0);
    EXPECT_NE(openssl_verify("message digesT"), 0);
}

/// Which identifier of a PKCS#7 to rename: none of them is signed.
enum class Named { kSignatureAlgorithm, kSignersDigest, kListedDigest };

/// The value with the identifier `from` renamed to `to`, of the same length: the signer's, which is the last one
/// before its signature value, or the first, which the signed data lists.
std::string renamed(std::string value, Named named, const char* from, const char* to) {
    const std::string old_name = to_text(ql::der::object_identifier(from));
    const std::string new_name = to_text(ql::der::object_identifier(to));
    // Another length would falsify the DER lengths around the identifier, and the value would be
    // refused as unreadable, not for its algorithm. The RSA and SM2 names, for example, both take
    // nine bytes.
    if (old_name.size() != new_name.size())
        throw std::logic_error("the names differ in length");
    const size_t signature = value.find(as_text(ql::SignedData(value).signature()));
    // Searching backwards from the signature value skips equal names in the certificates, which
    // come earlier. For both kinds of signer's identifier, `from` alone decides which one is
    // found.
    const size_t at = named == Named::kListedDigest ? value.find(old_name) : value.rfind(old_name, signature);
    if (at == std::string::npos)
        throw std::logic_error(std::string("no ") + from);
    return value.replace(at, new_name.size(), new_name);
}

TEST(Checking, OnlyAlgorithmsThatTheSuiteKnowsAndThatFitTheKeyAreVerified) {
    constexpr char kRsa[] = "1.2.840.113549.1.1.1";
    constexpr char kSm2[] = "1.2.156.10197.1.301.1";
    constexpr char kSha1[] = "1.3.14.3.2.26";
    const std::string rsa = signed_by_hand(SIG_ALG_RSA);
    const std::string sm2 = signed_by_hand(SIG_ALG_SM2);
    const std::string authority = support::authority() / "tsa";
    const std::string sha256 = openssl({"cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer",
                                        authority + ".pem", "-inkey", authority + ".key"},
                                       kContent);
    const std::string curve = support::home() / "curve";
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=Curve",
             "-keyout", curve + ".key", "-out", curve + ".pem"});
    const std::string ecdsa = openssl({"cms", "-sign", "-binary", "-outform", "DER", "-md", "sha384", "-signer",
                                       curve + ".pem", "-inkey", curve + ".key"},
                                      kContent);
    // The salt length is fixed at 32 because with_salt searches for exactly that value.
    const std::string pss =
        openssl({"cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer", authority + ".pem", "-inkey",
                 authority + ".key", "-keyopt", "rsa_padding_mode:pss", "-keyopt", "rsa_pss_saltlen:32"},
                kContent);
    // The parameters of PSS: SHA-256, MGF1 with SHA-256 (the last name before the value), a salt of 32 bytes.
    constexpr char kSha256[] = "2.16.840.1.101.3.4.2.1";
    const auto with_salt = [](std::string value, char length) {
        // The DER of the salt length: tag 2 with three bytes, holding a one-byte integer, 0x20 =
        // 32. Only the last byte is replaced.
        const std::string salt = "\xa2\x03\x02\x01\x20";
        const size_t at = value.rfind(salt, value.find(as_text(ql::SignedData(value).signature())));
        if (at == std::string::npos)
            throw std::logic_error("no salt length");
        value[at + salt.size() - 1] = length;
        return value;
    };
    // The rows "as signed" are the controls. The others differ from one of them in a single
    // identifier or number that no signature covers, so the arithmetic would still work out and
    // only a check of the names can refuse them. Naming RSA together with the digest really used
    // is legitimate and stays accepted.
    const struct {
        const char* name;
        SIG_ALG algorithm;
        std::string value;
        bool accepted;
    } cases[] = {
        {"RSA as signed", SIG_ALG_RSA, rsa, true},
        {"PSS as signed", SIG_ALG_RSA, pss, true},
        {"PSS whose mask names another digest", SIG_ALG_RSA,
         renamed(pss, Named::kSignatureAlgorithm, kSha256, "2.16.840.1.101.3.4.2.2"), false},
        {"PSS that states another salt length", SIG_ALG_RSA, with_salt(pss, 20), false},
        {"SM2 as signed", SIG_ALG_SM2, sm2, true},
        {"RSA named with its digest", SIG_ALG_RSA,
         renamed(rsa, Named::kSignatureAlgorithm, kRsa, "1.2.840.113549.1.1.5"), true},
        {"an RSA algorithm of no name", SIG_ALG_RSA,
         renamed(rsa, Named::kSignatureAlgorithm, kRsa, "1.2.840.113549.1.1.99"), false},
        {"RSA named with another digest", SIG_ALG_RSA,
         renamed(rsa, Named::kSignatureAlgorithm, kRsa, "1.2.840.113549.1.1.11"), false},
        {"an RSA key named SM2", SIG_ALG_RSA, renamed(rsa, Named::kSignatureAlgorithm, kRsa, kSm2), false},
        {"an SM2 key named RSA", SIG_ALG_SM2, renamed(sm2, Named::kSignatureAlgorithm, kSm2, kRsa), false},
        {"SM2 named as its encryption", SIG_ALG_SM2,
         renamed(sm2, Named::kSignatureAlgorithm, kSm2, "1.2.156.10197.1.301.3"), false},
        {"a digest of no name", SIG_ALG_RSA, renamed(rsa, Named::kSignersDigest, kSha1, "1.3.14.3.2.99"), false},
        // OpenSSL takes the name of a signature algorithm for its digest.
        {"a digest named as a signature algorithm", SIG_ALG_RSA,
         renamed(rsa, Named::kSignersDigest, kSha1, "1.3.14.3.2.29"), false},
        {"a digest that the signed data does not list", SIG_ALG_RSA,
         renamed(rsa, Named::kListedDigest, kSha1, "1.3.14.3.2.29"), false},
        {"SHA-256 with RSA named with its digest", SIG_ALG_RSA,
         renamed(sha256, Named::kSignatureAlgorithm, kRsa, "1.2.840.113549.1.1.11"), true},
        {"SHA-256 with RSA named with SHA-1", SIG_ALG_RSA,
         renamed(sha256, Named::kSignatureAlgorithm, kRsa, "1.2.840.113549.1.1.5"), false},
        {"ECDSA as signed", SIG_ALG_RSA, ecdsa, true},
        {"ECDSA named with another digest", SIG_ALG_RSA,
         renamed(ecdsa, Named::kSignatureAlgorithm, "1.2.840.10045.4.3.3", "1.2.840.10045.4.3.2"), false},
        {"an ECDSA algorithm of no name", SIG_ALG_RSA,
         renamed(ecdsa, Named::kSignatureAlgorithm, "1.2.840.10045.4.3.3", "1.2.840.10045.4.3.9"), false},
    };
    for (const auto& c : cases) {
        Engine engine(kByKey, c.algorithm);
        EXPECT_EQ(engine.verify(c.value) == 0, c.accepted) << c.name;
    }
}

}  // namespace
