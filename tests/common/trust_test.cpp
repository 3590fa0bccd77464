/*
 * Checks which certificates are vouched for, at which moment and on the strength of which file of
 * authorities. Authorities made on the spot issue the certificates, so nothing depends on stored
 * files that expire. Most tests hand PEM text to crypto::Authorities and look at the verdict of
 * vouch_for(); others follow the search for that file, bring moments into a validity period, or
 * have the openssl program make an SM2 chain.
 */
#include <gmock/gmock.h>

#include "crypto/private_key.h"
#include "crypto/rsa.h"
#include "crypto/sm2.h"
#include "crypto/trust.h"
#include "platform/clock.h"
#include "sim/authority.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"

using namespace crypto;
using sim::kDay;
using testing::HasSubstr;

namespace {

// Read once, so that every start, end and moment in a table is measured from the same instant,
// however long the keys take to make.
const int64_t g_now = platform::system_clock().now();

/// A certificate for a fresh key, valid for a day from `from`.
Bytes issued(const sim::Authority& by, const std::string& name, int64_t from = g_now - kDay / 2) {
    const Key key = sm2::generate();
    return certificate_der(by.issue({sim::Purpose::kSigning, name, key.get(), from, from + kDay}).get());
}

std::string pem_of(ByteView der) {
    return certificate_pem(certificate_from_der(der).get());
}

/// An authority whose own certificate comes from another one.
sim::Authority intermediate_of(const sim::Authority& root, const platform::Path& folder) {
    // create() has to come first, because the certificate and key it leaves in the folder are then
    // overwritten by the pair that the root issued. The object is built last, from the final
    // files.
    sim::Authority::create(folder);
    const Key key = rsa::generate(sim::kRsaBits);
    const Certificate certificate = root.issue({sim::Purpose::kAuthority, "InkDesk Try-out Branch", key.get(),
                                                g_now - sim::kTenYears, g_now + sim::kTenYears});
    sim::save(folder / "ca.pem", certificate_pem(certificate.get()));
    sim::save(folder / "ca.key", private_key_pem(key.get()));
    return sim::Authority(folder);
}

sim::Authority made(const platform::Path& folder) {
    sim::Authority::create(folder);
    return sim::Authority(folder);
}

// GoogleTest builds the fixture anew for each test, so every test has its own keys. The forger is
// made in the same way as the root and differs from it in its key. root_pem is computed from root
// and must stay declared after it.
struct TrustedAuthorities : testing::Test {
    const sim::Authority root = made(support::home() / "root");
    const sim::Authority forger = made(support::home() / "forger");
    const std::string root_pem = certificate_pem(root.ca().certificate.get());
};

}  // namespace

TEST_F(TrustedAuthorities, VouchOnlyForWhatChainsToThemAtThatMoment) {
    const sim::Authority branch = intermediate_of(root, support::home() / "branch");
    const Bytes branch_certificate = certificate_der(branch.ca().certificate.get());
    const Bytes forger_root = certificate_der(forger.ca().certificate.get());
    const Bytes by_root = issued(root, "张三");
    const Bytes by_branch = issued(branch, "张三");
    const Bytes by_forger = issued(forger, "张三");
    // Its day ran from ten to nine days ago; the row that trusts it asks about nine and a half
    // days ago, the middle of that day.
    const Bytes expired = issued(root, "张三", g_now - 10 * kDay);
    const std::string forger_pem = certificate_pem(forger.ca().certificate.get());

    // A row pairs the configured authorities with a certificate, those carried along with it, and
    // a moment. What is carried may complete a chain, as the branch does, but never becomes a
    // starting point for trust: the forger's root does not help the forger's certificate, nor does
    // enclosing the real root. An intermediate that is itself configured is enough without its
    // root.
    const struct {
        const char* name;
        std::string authorities;
        Bytes certificate;
        std::vector<Bytes> carried;
        int64_t moment;
        Trust trust;
    } cases[] = {
        {"issued by the authority", root_pem, by_root, {}, g_now, Trust::kTrusted},
        {"by an intermediate that it carries", root_pem, by_branch, {branch_certificate}, g_now, Trust::kTrusted},
        {"by an intermediate that it does not carry", root_pem, by_branch, {}, g_now, Trust::kNotTrusted},
        {"by an intermediate that is an authority itself",
         pem_of(branch_certificate),
         by_branch,
         {},
         g_now,
         Trust::kTrusted},
        {"self-made, of the same names", root_pem, by_forger, {}, g_now, Trust::kNotTrusted},
        {"self-made, carrying its own root", root_pem, by_forger, {forger_root}, g_now, Trust::kNotTrusted},
        {"self-made, carrying the authority",
         root_pem,
         by_forger,
         {certificate_der(root.ca().certificate.get())},
         g_now,
         Trust::kNotTrusted},
        {"expired, at a moment when it was valid", root_pem, expired, {}, g_now - 9 * kDay - kDay / 2, Trust::kTrusted},
        {"expired, now", root_pem, expired, {}, g_now, Trust::kNotTrusted},
        {"before it starts", root_pem, by_root, {}, g_now - kDay, Trust::kNotTrusted},
        {"with any of several authorities", forger_pem + root_pem, by_root, {}, g_now, Trust::kTrusted},
        {"damaged", root_pem, Bytes(by_root.begin(), by_root.begin() + 100), {}, g_now, Trust::kNotTrusted},
        {"with no authorities", "", by_root, {}, g_now, Trust::kNoAuthority},
        {"with a file that is no PEM", "trust_anchors", by_root, {}, g_now, Trust::kNoAuthority},
    };
    for (const auto& c : cases) {
        const TrustVerdict verdict = crypto::Authorities(c.authorities).vouch_for(c.certificate, c.carried, c.moment);
        EXPECT_EQ(verdict.trust, c.trust) << c.name << ": " << verdict.detail;
        // A detail is given exactly when the certificate was judged and rejected; success and the
        // lack of any authority leave it empty.
        EXPECT_EQ(verdict.detail.empty(), c.trust != Trust::kNotTrusted) << c.name;
    }
}

TEST_F(TrustedAuthorities, SayWhyTheyVouchForNothing) {
    const Bytes by_forger = issued(forger, "张三");
    EXPECT_THAT(crypto::Authorities(root_pem).vouch_for(by_forger, {}, g_now).text(),
                HasSubstr("the certificate is not trusted: no trusted authority vouches for it"));
    EXPECT_EQ(crypto::Authorities("").vouch_for(by_forger, {}, g_now).text(),
              "the certificate is not trusted: no trusted authority is configured");
}

TEST_F(TrustedAuthorities, AreThoseOfTheSettingOrElseOfTheUsersFileOrElseOfTheProgramsOne) {
    const platform::Path program = support::home() / "program";
    const platform::Path own = platform::config_folder();
    const Bytes certificate = issued(root, "张三");
    // Reads the file again at every call, so each step below takes effect at once. A file that
    // cannot be read counts as empty, which gives kNoAuthority.
    const auto trusted = [&] {
        return crypto::Authorities(platform::read_file(trust_anchors_file(program)).value_or(Bytes()))
            .vouch_for(certificate, {}, g_now)
            .trust;
    };

    EXPECT_EQ(trusted(), Trust::kNoAuthority);
    support::write_file(program / "trust_anchors.pem", root_pem);
    EXPECT_EQ(trusted(), Trust::kTrusted);
    support::write_file(own / "trust_anchors.pem", certificate_pem(forger.ca().certificate.get()));
    EXPECT_EQ(trusted(), Trust::kNotTrusted) << "the user's file takes the place of the program folder's";

    // The user's file with the forger in it is still there, so this also shows that a setting,
    // even the program folder's, outranks a file found by its usual name. The relative path is
    // resolved against the folder of the ini file.
    support::write_file(program / "ZRQAppCOM.ini", "[ZRQAppCOM]\nTrustAnchors=authorities/ca.pem\n");
    support::write_file(program / "authorities" / "ca.pem", root_pem);
    EXPECT_EQ(trust_anchors_file(program), program / "authorities" / "ca.pem");
    EXPECT_EQ(trusted(), Trust::kTrusted);

    // Now both ini files name a file, and the user's wins. No mine.pem exists, and the search must
    // not fall back to the other files, two of which would still provide authorities.
    support::write_file(own / "ZRQAppCOM.ini", "[ZRQAppCOM]\nTrustAnchors=mine.pem\n");
    EXPECT_EQ(trust_anchors_file(program), own / "mine.pem");
    EXPECT_EQ(trusted(), Trust::kNoAuthority) << "a named file that is missing trusts nothing";
}

TEST(WithinValidity, BringsAMomentIntoTheCertificatesValidity) {
    const Key key = sm2::generate();
    const sim::Authority authority = made(support::home() / "authority");
    const Bytes certificate =
        certificate_der(authority.issue({sim::Purpose::kSigning, "张三", key.get(), 1000000, 2000000}).get());
    // A moment before the start becomes the start, one inside is unchanged, and one after the end
    // becomes the last second before it, 1999999. Bytes that are no certificate leave the moment
    // as it was.
    EXPECT_EQ(within_validity(certificate, 5), 1000000);
    EXPECT_EQ(within_validity(certificate, 1500000), 1500000);
    EXPECT_EQ(within_validity(certificate, 3000000), 1999999);
    EXPECT_EQ(within_validity(to_bytes("rubbish"), 5), 5);
}

TEST(TrustedSm2Authority, VouchesForWhatItSignedUnderTheIdentityOfItsStandard) {
    const platform::Path folder = support::home();
    // Runs openssl, expects success and returns its standard output. The leaf certificate arrives
    // that way, since its command names no output file.
    const auto openssl = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "openssl");
        const support::Finished done = support::run(arguments);
        EXPECT_EQ(done.status, 0) << done.errors;
        return done.output;
    };
    // An SM2 signature covers an identity of the signer, so signer and verifier must agree on it.
    // It is passed for signing with -sigopt and, for the signature on the request, with -vfyopt.
    const std::string identity = "distid:1234567812345678";
    for (const char* name : {"ca", "leaf"})
        openssl({"ecparam", "-genkey", "-name", "SM2", "-out", folder / (std::string(name) + ".key")});
    openssl({"req", "-x509", "-new", "-key", folder / "ca.key", "-sm3", "-sigopt", identity, "-subj", "/CN=SM2 CA",
             "-days", "30", "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=keyCertSign", "-out",
             folder / "ca.pem"});
    openssl({"req", "-new", "-key", folder / "leaf.key", "-sm3", "-sigopt", identity, "-utf8", "-subj", "/CN=张三",
             "-out", folder / "leaf.csr"});
    const std::string leaf =
        openssl({"x509", "-req", "-in", folder / "leaf.csr", "-CA", folder / "ca.pem", "-CAkey", folder / "ca.key",
                 "-sm3", "-sigopt", identity, "-vfyopt", identity, "-days", "10", "-outform", "DER"});

    // openssl dates the certificates from the moment it makes them, which may be after the test began.
    const int64_t moment = platform::system_clock().now() + kDay;
    const crypto::Authorities sm2(support::read_bytes(folder / "ca.pem"));
    EXPECT_EQ(sm2.vouch_for(to_bytes(leaf), {}, moment).trust, Trust::kTrusted);
    Bytes damaged = to_bytes(leaf);
    // The signature stands at the end of a certificate, so this flips one bit of it and leaves the
    // names, key and dates intact.
    damaged[damaged.size() - 10] ^= 1;
    EXPECT_EQ(sm2.vouch_for(damaged, {}, moment).trust, Trust::kNotTrusted);
}
