/*
 * Exercises the evidence that goes into a signing certificate. Share files are encrypted with
 * openssl, dropped into the application's share folder and then claimed by document id, either
 * directly or through an engine that captures a signature. A second path records a capture, signs
 * with it and reads the evidence back from the certificate, to show that it fits the room promised
 * for it. The share tests depend on the stored ShareFileKey, so they set it first.
 */
#include "evidence.h"

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/pen_points.h"
#include "crypto/random.h"
#include "driver.h"
#include "engine.h"
#include "failure.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "share_file.h"
#include "time_stamp.h"

namespace {

constexpr char kShareKey[] = "000102030405060708090A0B0C0D0E0F";
constexpr char kMedia[] = R"({"Media":[{"Type":"1","SubType":"正面","Position":2,"Content":"YWJj","Hash":"untrue"},)"
                          R"({"Type":"3","IsName":1,"Content":"talk.wav","Hash":"0F"}]})";

platform::Path leave_share_file(const std::string& name, const std::string& json, const char* key = kShareKey) {
    // The filler is exactly 16 bytes, one AES block, and stands before the Base64 text of the
    // GBK-encoded JSON.
    const std::string plain = "sixteen skipped!" + base64_encode(platform::to_gbk(json));
    return support::write_file(get_app_data_folder() / "share" / name,
                               openssl({"enc", "-aes-128-cbc", "-K", key, "-iv", std::string(32, '0')}, plain));
}

TEST(ShareFile, GivesTheDigestsOfItsMediaOnce) {
    ASSERT_TRUE(platform::secrets::set("ShareFileKey", kShareKey));
    const platform::Path file = leave_share_file("合同.json", kMedia);
    const std::string json = write_cert_oid({.Media = ql::take_shared_media("合同")});
    // YWJj is Base64 for "abc", and the expected value is the SHA-1 of "abc": the digest is
    // computed, and the "untrue" in the file is ignored. The second item has IsName, so its
    // content is a file name and its given hash 0F is kept. It has no Position or SubType, which
    // become -1 and an empty string.
    EXPECT_THAT(json,
                testing::HasSubstr(
                    R"([{"Hash":"A9993E364706816ABA3E25717850C26C9CD0D89D","Position":2,"SubType":"正面","Type":"1"},)"
                    R"({"Hash":"0F","Position":-1,"SubType":"","Type":"3"}])"));
    EXPECT_FALSE(platform::file_exists(file));
}

TEST(ShareFile, OneThatIsMissingWrongOrElsewhereStopsTheCapture) {
    ASSERT_TRUE(platform::secrets::set("ShareFileKey", kShareKey));
    // This key differs from the stored one in its first byte alone.
    leave_share_file("other key.json", kMedia, "FF0102030405060708090A0B0C0D0E0F");
    leave_share_file("no media.json", R"({"Media":[]})");
    const platform::Path outside = leave_share_file("../outside.json", kMedia);
    for (const char* doc_id : {"", "missing", "other key", "no media", "../outside"}) {
        Engine engine(kByHand, SIG_ALG_SM2);
        engine.put(&Engine::set_doc_id, doc_id);
        engine.is_share_memory(true);
        char* image = nullptr;
        int length = 0;
        EXPECT_EQ(engine.get_sign_image(image, length), 0x0A010027U) << doc_id;
    }
    // The id that climbs out of the share folder must be refused without the file being consumed,
    // whereas a file that is taken disappears.
    EXPECT_TRUE(platform::file_exists(outside));
}

TEST(Evidence, TheDensestSignatureFitsItsRoomWithAnyFingerprint) {
    const support::VerificationServer server;
    PenPoints noise(MHQAdaptor::kMaxPoints);
    for (PenPoint& point : noise) {
        // Six random bytes make one point, so the points follow no pattern that could shorten
        // their encoding.
        const Bytes random = crypto::random_bytes(6);
        point = {load_le<uint16_t>(random), load_le<uint16_t>(ByteView(random).subspan(2)),
                 load_le<uint16_t>(ByteView(random).subspan(4))};
    }
    // The fingerprint of 23,000 bytes must stay in the certificate. The one of 80,000 is left out,
    // yet its 40-digit hash remains in both cases.
    for (const auto& [fingerprint_size, kept] : {std::pair(23'000, true), {80'000, false}}) {
        CertOID evidence{.DocHash = {"SHA1", "00"}, .Signer = std::string(300, 'x')};
        ql::record_capture(evidence, {.script_points_contents = encode_pen_points(noise),
                                      .fingerprint = Bytes(static_cast<size_t>(fingerprint_size))});
        const auto signer = ql::make_event_signer(ql::KeyType::kRsa);
        signer->acquire_certificate(evidence);
        const Bytes value = ql::QLEngine::of(SIG_ALG_RSA)->sign_content(*signer, kContent, [](ByteView signature) {
            return ql::fetch_time_stamp(signature, crypto::Hash::kSha256);
        });
        EXPECT_LE(value.size(), std::min<size_t>(signer->event_certificate_size() + 20'480, 65'535));

        CertOID certified;
        CertOIDParser::parse_cert_oid(certified, crypto::extension_text(signer->certificate(), kEvidenceOid).value());
        EXPECT_EQ(decode_pen_points(certified.BioFeature.Script.Data), noise);
        EXPECT_EQ(certified.BioFeature.FingerPrint.Data.empty(), !kept);
        EXPECT_EQ(certified.BioFeature.FingerPrint.Hash.size(), 40U);
    }
    EXPECT_THROW(ql::evidence_json({.DocID = std::string(50'000, 'x')}), ql::Failure);
}

}  // namespace
