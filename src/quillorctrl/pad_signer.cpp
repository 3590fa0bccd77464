/*
 * Signs with a key that the signing pad makes at the moment of signing. acquire_certificate()
 * therefore just stores the evidence and estimates the certificate's size. sign() then opens the
 * pad, adds its serial number to the evidence, logs in, lets it make the key and both signatures,
 * and asks the server for the certificate. OpenPad closes the device on each way out of its scope,
 * including a Failure.
 */
#include <array>

#include "PadKeyLib.h"
#include "common/json.h"
#include "common/log.h"
#include "crypto/digest.h"
#include "crypto/sm2.h"
#include "evidence.h"
#include "failure.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "signer.h"

namespace ql {
namespace {

constexpr char kPinSetting[] = "PadUserPin";
constexpr char kKnownCosVersion[] = "1.32";
constexpr size_t kInformationCapacity = 1024;
/// The pad was there a moment ago.
constexpr int kReopenSeconds = 3;
/// What a certificate needs beyond the evidence that is known beforehand.
constexpr size_t kCertificateAllowance = 2048;

// The pad's functions return 0 for success; any other result goes into the reason in hexadecimal.
void check(uint32_t result, Code code, const std::string& call) {
    require(result == 0, code, call + " failed, rv = " + num_to_str(result, 8, 16));
}

// The buffers have their full size from the start, because the pad writes into them through bare
// pointers.
struct PadSignature {
    Bytes proof = Bytes(crypto::sm2::kPairSize);
    Bytes signature = Bytes(crypto::sm2::kPairSize);
    Bytes public_point = Bytes(crypto::sm2::kPairSize);
};

/// The pad, open for a scope.
class OpenPad {
public:
    explicit OpenPad(int timeout_seconds) {
        // Closes what may still be open from before. If openDev then fails, the constructor throws
        // and the destructor does not run.
        closeDev(nullptr);
        check(openDev(&m_device, timeout_seconds), kPadNotOpened, "openDev");
    }
    OpenPad(const OpenPad&) = delete;
    OpenPad& operator=(const OpenPad&) = delete;
    ~OpenPad() { closeDev(nullptr); }

    /// Logs what the pad says of itself, and gives its serial number.
    std::string identify() {
        std::string serial = platform::from_gbk(text(kPadSerialNumber));
        QZ_LOG(kInfo) << "pad serial number = " << serial;
        PadInfo info{};
        read(kPadGeometry, &info);
        QZ_LOG(kInfo) << "pad X resolution = " << info.xResolution << ", pad Y resolution = " << info.yResolution;
        QZ_LOG(kInfo) << "pad X min positon = " << info.xMin << ", pad X max positon = " << info.xMax;
        QZ_LOG(kInfo) << "pad Y min position = " << info.yMin << ", pad Y max position = " << info.yMax;
        QZ_LOG(kInfo) << "pad min pressure = " << info.pressureMin << ", pad max pressure = " << info.pressureMax;
        // An unfamiliar version is only logged; signing goes on.
        if (const std::string version = text(kPadCosVersion); version != kKnownCosVersion)
            QZ_LOG(kWarn) << "the pad's COS version is " << version << ", not " << kKnownCosVersion;
        return serial;
    }

    void log_in() {
        const auto pin = platform::secrets::text(kPinSetting);
        require(pin.has_value(), kPadLoginFailed, "secrets.ini has no PadUserPin");
        // loginDev gets a pointer without a length, so the PIN needs a terminating NUL. The named
        // object keeps the bytes alive during the call.
        const SecretBytes terminated(concat({pin->view(), Bytes{0}}));
        const int32_t type = kPadUserPin;
        check(loginDev(&type, as_text(terminated.view()).data()), kPadLoginFailed, "loginDev");
    }

    /// The pad's own key vouches that the new key was made for `data`.
    PadSignature sign(ByteView data, ByteView digest) {
        PadSignature made;
        const PadSignInput input{data.data(), static_cast<int32_t>(data.size()), digest.data(),
                                 static_cast<int32_t>(digest.size())};
        PadSignatures signatures{made.proof.data(), 0, made.signature.data(), 0};
        PadEventKey key{made.public_point.data(), 0};
        // One call makes the key, signs `digest` with it and gives the proof over `data`, so each
        // call yields a different key.
        check(genKeyPairAndSign(&input, &signatures, &key), kPadSigningFailed, "genKeyPairAndSign");
        QZ_LOG(kInfo) << "kave event pubkey = " << to_hex(made.public_point);
        return made;
    }

private:
    void read(int32_t kind, void* into) {
        PadBuffer buffer{into, 0};
        check(getDevInfo(m_device, &kind, &buffer), kPadUnreadable, "getDevInfo");
    }

    std::string text(PadInfoKind kind) {
        // Filled with zeros, so that an answer of up to 1,023 bytes is terminated even if the pad
        // writes no NUL.
        std::array<char, kInformationCapacity> buffer{};
        read(kind, buffer.data());
        return buffer.data();
    }

    void* m_device = nullptr;
};

// Asks for a certificate without PKCS#10: the proof takes the place of a request signed by the new
// key. Binary values travel as hex.
std::string certificate_request(const std::string& serial, const PadSignature& made) {
    Json::Value request;
    request["DeviceID"] = serial;
    request["PublicKey"] = to_hex(made.public_point);
    request["Proof"] = to_hex(made.proof);
    return json::write_compact_utf8(request);
}

class PadSigner final : public Signer {
public:
    void acquire_certificate(const CertOID& evidence) override {
        // The evidence is written here just for its length, and evidence that is too large throws
        // before any signing. With 6,000 bytes of JSON the estimate is 6,000 + 2,048 = 8,048.
        m_expected_size = evidence_json(evidence).size() + kCertificateAllowance;
        m_evidence = evidence;
        // Without this, event_certificate_size() would go on reporting the size of the previous
        // certificate.
        m_certificate.reset();
    }

    size_t event_certificate_size() const override {
        return m_certificate ? crypto::certificate_der(certificate()).size() : m_expected_size;
    }

    Bytes sign(ByteView digest) override {
        require(m_evidence.has_value(), kNoCertificate, "no certificate has been asked for");
        // Taken out at once, so the evidence serves one attempt: after a failure further down,
        // acquire_certificate() has to be called again before the next sign().
        CertOID record = *std::exchange(m_evidence, std::nullopt);
        std::string& serial = record.BioFeature.Script.Device.SerialNumber;

        OpenPad pad(kReopenSeconds);
        // `serial` refers into `record`, so this assignment changes the evidence and has to come
        // before evidence_json().
        serial = pad.identify();
        pad.log_in();
        const std::string evidence = evidence_json(record);
        // The proof covers the SM3 of this very string, and the same string goes to the server;
        // writing the JSON anew or altering it in between would break the match.
        const PadSignature made = pad.sign(crypto::digest(crypto::Hash::kSm3, evidence), digest);

        const crypto::Key key = crypto::sm2::public_key(made.public_point);
        // Checked before the server is asked, so that no certificate is requested for a signature
        // that does not fit its key.
        require(crypto::sm2::verify_digest(key.get(), digest, made.signature), kPadSigningFailed,
                "the pad's signature does not fit its key");
        m_certificate = request_event_certificate(certificate_request(serial, made), key.get(), evidence);
        // The pad gives the signature as a raw pair of numbers, whereas the PKCS#7 takes it in
        // DER.
        return crypto::sm2::signature_to_der(made.signature);
    }

private:
    std::optional<CertOID> m_evidence;
    size_t m_expected_size = 0;
};

}  // namespace

std::unique_ptr<Signer> make_pad_signer() {
    return std::make_unique<PadSigner>();
}

void check_pad(int timeout_seconds) {
    // The temporary lives to the end of this statement, so the pad is opened, read and closed
    // again without a login.
    OpenPad(timeout_seconds).identify();
}

}  // namespace ql
