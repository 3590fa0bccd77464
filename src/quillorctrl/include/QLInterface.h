#pragma once

#include <cstdint>
#include <memory>

#include "PdfSealKit2.h"
#include "platform/message_port.h"

struct tagSignDevice;

/// The results of the signing engine. Those of the capture dialog (MHQAdaptor.h) are passed on too.
namespace ql {

enum Code : uint32_t {
    kOk = 0,

    kNoDataToSign = 0x0A010002,
    kHashFailed = 0x0A010003,
    kNoValue = 0x0A010004,  ///< no signature value, or no time stamp
    kNoCertificate = 0x0A010005,
    kNoImage = 0x0A010006,
    kNoValidity = 0x0A010007,
    kNoSignerName = 0x0A010008,
    kNoDataToVerify = 0x0A010009,
    kNoEngine = 0x0A01000A,  ///< the object was made with an unknown algorithm
    kCertificateNotValid = 0x0A01000B,
    kKeyNotConnected = 0x0A01000C,
    kInternalError = 0x0A01000D,
    kEmptySignerName = 0x0A010011,
    kDocumentDigestDiffers = 0x0A01001F,
    kNoEvidence = 0x0A010020,
    kWrongKeyType = 0x0A010021,
    kEvidenceTooLarge = 0x0A010022,
    kNoUserId = 0x0A010024,
    kSharedMediaMissing = 0x0A010027,
    kNoPhotos = 0x0A010029,
    kCertificateNotTrusted = 0x0A01002A,
    kNoTrustedAuthority = 0x0A01002B,

    kSigningFailed = 0x0B010001,
    kSignatureNotValid = 0x0B010002,
    kSignatureUnreadable = 0x0B010003,
    kTimeStampNotValid = 0x0B010004,
    kPinNotGiven = 0x0B010005,
    kKeyLocked = 0x0B010006,
    kNoKeyFound = 0x0B01000F,
    kKeyUnreadable = 0x0B010010,

    kPadNotOpened = 0x0D010001,
    kPadUnreadable = 0x0D010002,
    kPadLoginFailed = 0x0D010003,
    kPadSigningFailed = 0x0D010004,

    kServerNotConfigured = 0x0E010001,
    kServerRefused = 0x0E010002,
    kServerAnswerWrong = 0x0E010003,
    kServerUnreachable = 0x0E010004,
};

}  // namespace ql

/// The signing engine. One object makes one signature or checks one, on the UI thread. Texts are GBK.
/// A `char*&` receives a pointer into the object's one output buffer, which holds until the next such call; a NUL
/// follows the bytes. Results are ql::Code.
///
/// Signing: checkDevice, get_sign_image, hash_data, accquire_der_cert, sign_hash, get_sign_value.
/// Checking, which needs neither key nor server: set_hash_value, verify_sign_value, verify_cert_hash.
class __attribute__((visibility("default"))) QLInterface {
public:
    /// A signature by `hand` gets a certificate of its own from the verification server; any other is made with the
    /// first USB key. `msg_fmt` is a MSG_FMT.
    QLInterface(const bool& hand, const SIG_ALG& sig_alg, const int& msg_fmt);
    QLInterface(const QLInterface&) = delete;
    QLInterface& operator=(const QLInterface&) = delete;
    ~QLInterface();

    // Settings

    void set_doc_id(const char* doc_id, const int& length);
    /// Makes `get_sign_image` take in, and delete, the share file of the document id.
    void is_share_memory(const bool& share);
    /// The device record and the address of the JsonParam hold for the whole process.
    void set_sign_device(const tagSignDevice& device);
    void set_global_param(void* json_param);
    void set_script_wnd_parent(platform::WindowHandle window);
    /// A null colour keeps the one before.
    void set_pen_attribute(const char* colour, const int& width);
    uint32_t set_signer_name(const char* name, const int& length);
    void set_timestamp_attr(bool with_time_stamp);

    // Signing

    /// 0 when the signing pad opens within the time-out, or the first key is of the engine's algorithm.
    uint32_t checkDevice(const int& timeout_seconds);
    /// A GIF: what the person draws in the capture dialog, or the picture on the key.
    uint32_t get_sign_image(char*& image, int& length);
    void get_sign_image_size(int& width, int& height);
    /// {"Media":[...]} with the photos of the last capture.
    uint32_t get_sign_photo_array(char*& json);
    /// Keeps the digest of the unsigned document, for the event certificate.
    uint32_t hash_data(const char* data, const int& length);
    /// SHA-1 (20 bytes) for RSA, SM3 (32 bytes) otherwise.
    bool do_hash(const char* data, const int& length, char* digest, int* digest_length);
    /// The pad makes its key while it signs, so its certificate is only there after `sign_hash`.
    uint32_t accquire_der_cert();
    /// 0 for a key. While the pad's certificate is still to come, the length that it will have at most.
    void get_event_cert_length(int& length);
    /// Writes the 21 characters "yyyyMMddHHmmss+08'00'" and no terminator.
    uint32_t get_server_time(char* time);
    /// Signs content as a detached PKCS#7, or a digest as PKCS#1. An event certificate signs only once.
    uint32_t sign_hash(const char* data, const int& length);
    uint32_t get_sign_value(char*& value, int& length);

    // The current certificate

    uint32_t get_der_cert(char*& certificate, int& length);
    uint32_t set_der_cert(const char* certificate, const int& length);
    /// In seconds since 1970.
    uint32_t get_cert_valid_start(int64_t& seconds);
    uint32_t get_cert_valid_end(int64_t& seconds);
    uint32_t get_singer_by_cert(char*& name, int& length);
    uint32_t get_userid_by_cert(char*& user_id, int& length);
    /// The evidence JSON of an event certificate; see evidence/cert_oid.h.
    uint32_t get_cert_oid_data(char*& json, int& length);

    // Checking

    /// 0 when the certificate-application library trusts the certificate.
    uint32_t verify_cert(const char* certificate, const int& length);
    /// What `verify_sign_value` checks against: the content for PKCS#7, the digest for PKCS#1.
    uint32_t set_hash_value(const char* data, const int& length);
    /// For PKCS#7, the SHA-1 of the content in its place, when the caller has it already: the content is then not
    /// needed unless the signature is made over another digest, or its key signed the content without attributes
    /// by a digest that starts with the signer's identity. `verify_sign_value` then gives kNoDataToVerify, and the
    /// content is to be given with `set_hash_value`, which takes the place of this digest.
    uint32_t set_content_sha1(const char* digest, const int& length);
    /// The certificate in a PKCS#7 becomes the current one, even when the check fails. A time stamp that does not
    /// belong to the signature fails it; one whose signer no trusted authority vouches for counts as none. Who
    /// issued the signer's certificate is left to `verify_cert_trust`.
    uint32_t verify_sign_value(const char* value, const int& length);
    /// 0 when the current certificate chains to a trusted authority (crypto/trust.h) at the moment, in seconds
    /// since 1970, through the certificates that the last PKCS#7 checked carried. kNoTrustedAuthority when none is
    /// configured.
    uint32_t verify_cert_trust(const int64_t& moment);
    /// 0 when the event certificate was issued for the document that makes up the first bytes of the content.
    uint32_t verify_cert_hash(const int& document_length);
    /// The time stamp of the last check as "yyyyMMddHHmmss" in UTC+8. It is handed out once.
    uint32_t get_time_stamp_data(char*& time, int& length);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
