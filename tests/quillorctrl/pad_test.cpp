/*
 * Runs pad signing against a simulated pad and a local verification server. The pad has to be
 * registered with the server before a signature succeeds; the signature is then checked by a
 * second engine and by openssl, independently of the engine that made it. The failure tests keep
 * one engine and change the pad, its registered key or its PIN between calls, so the order of
 * their steps matters.
 */
#include "common/sign_device.h"
#include "driver.h"
#include "evidence/cert_oid.h"
#include "pkcs7.h"
#include "platform/secrets.h"
#include "sim/key_fixture.h"

namespace {

using support::VerificationServer;

TEST(PadSigning, SignsInsideThePadWithACertificateForItsKey) {
    const sim::SigningPad pad;
    const VerificationServer server;
    support::register_pad();
    Engine engine(kByHand, SIG_ALG_SM2_PAD);
    engine.set_timestamp_attr(true);
    engine.put(&Engine::set_signer_name, "Ann");
    engine.put(&Engine::hash_data, kDocument);
    ASSERT_EQ(engine.accquire_der_cert(), 0U);
    // Nothing has been sent to the server so far, so the length asked for next is an announcement,
    // and the certificate that arrives with the signature must fit into it.
    EXPECT_THAT(server.requests(), testing::IsEmpty());
    int room = 0;
    engine.get_event_cert_length(room);

    ASSERT_EQ(engine.put(&Engine::sign_hash, kContent), 0U);
    EXPECT_LE(std::ssize(engine.get(&Engine::get_der_cert)), room);
    EXPECT_EQ(engine.put(&Engine::verify_cert, engine.get(&Engine::get_der_cert)), 0U);

    const std::string value = engine.get(&Engine::get_sign_value);
    Engine checker(kByKey, SIG_ALG_SM2_PAD);
    EXPECT_EQ(checker.verify(value, kContent + ' '), ql::kSignatureNotValid);
    ASSERT_EQ(checker.verify(value), 0U);
    EXPECT_EQ(checker.verify_cert_hash(static_cast<int>(kDocument.size())), 0U);
    EXPECT_EQ(checker.get(&Engine::get_singer_by_cert), "Ann");
    EXPECT_NE(checker.get(&Engine::get_time_stamp_data), "");
    CertOID evidence;
    CertOIDParser::parse_cert_oid(evidence, checker.get(&Engine::get_cert_oid_data));
    EXPECT_THAT(evidence.BioFeature.Script.Device.SerialNumber, testing::StartsWith("SIM"));

    // The pad signs the digest of the attributes as it is, for its key is made only then; OpenSSL agrees.
    const Bytes attributes = concat({support::hex("314C 3019 06092A864886F70D010903 310C 060A2A811CCF550601040201"
                                                  "302F 06092A864886F70D010904 3122 0420"),
                                     openssl({"dgst", "-sm3", "-binary"}, kContent)});
    // The lengths in the attributes add up: 2 + 25 bytes for the content type and 2 + 47 for the
    // digest make 76, which is the 4C after the first 31.
    const ql::SignedData parts(value);
    // Without -rawin, pkeyutl takes its input as a finished digest, so the SM3 here covers the
    // attributes alone, with no signer identity in front.
    const auto sm2_verify = [&](ByteView signed_bytes) {
        return support::run({"openssl", "pkeyutl", "-verify", "-certin", "-inkey",
                             support::write_file("signer.der", engine.get(&Engine::get_der_cert)), "-in",
                             support::write_file("digest", openssl({"dgst", "-sm3", "-binary"}, signed_bytes)),
                             "-sigfile", support::write_file("signature", parts.signature())})
            .status;
    };
    EXPECT_EQ(sm2_verify(attributes), 0);
    EXPECT_NE(sm2_verify(concat({attributes, Bytes{0}})), 0);
}

TEST(PadSigning, NeedsThePadThatTheServerKnowsAndItsPin) {
    sim::SigningPad pad;
    const VerificationServer server;
    Engine engine(kByHand, SIG_ALG_SM2_PAD);
    EXPECT_EQ(engine.sign(), ql::kServerRefused) << "not registered";

    support::register_pad();
    // Registration leaves a file for the pad in this folder. Overwriting the first one keeps the
    // pad known but gives it a key that does not match.
    const platform::Path pads = support::authority() / "pads";
    // The generator of the curve: a key, but not this pad's.
    support::write_file(pads / support::names_in(pads).at(0),
                        "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7"
                        "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0");
    EXPECT_EQ(engine.sign(), ql::kServerRefused) << "another device key";

    // Registering again puts the pad's own key back, so that the next failure can come from the
    // reply alone.
    support::register_pad();
    pad.control("reply CA 0000" + std::string(2 * 192, '1'));
    EXPECT_EQ(engine.sign(), ql::kPadSigningFailed) << "a reply that is no signature";
    // The false reply is used up by the attempt before, and the same engine can sign again.
    EXPECT_EQ(engine.sign(), 0U);

    ASSERT_TRUE(platform::secrets::set("PadUserPin", "wrong"));
    EXPECT_EQ(engine.sign(), ql::kPadLoginFailed);
    // The engine signed successfully two calls earlier; a failed login must not leave that value
    // to be fetched.
    EXPECT_EQ(engine.get(&Engine::get_sign_value), "");
}

TEST(PadSigning, OnlyTheSecurePadIsChecked) {
    sim::SigningPad pad;
    Engine engine(kByHand, SIG_ALG_RSA);
    engine.set_sign_device({.script_device = PAD_KAVE});
    EXPECT_EQ(engine.checkDevice(10), 0U);
    pad.control("fail 04");
    EXPECT_EQ(engine.checkDevice(10), ql::kPadUnreadable);

    pad.unplug();
    EXPECT_EQ(engine.checkDevice(1), 0x0D010001U);
    // The pad is still unplugged here, but with this device selected the check succeeds without
    // it.
    engine.set_sign_device({.script_device = PAD_PENTAB});
    EXPECT_EQ(engine.checkDevice(1), 0U);
}

}  // namespace
