#pragma once

#include <memory>

#include "eseal/seal_ui.h"
#include "eseal/signature_text.h"
#include "platform/clock.h"

namespace eseal {

/// What the header of a seal file says about its seal.
struct SealIdentity {
    std::string id;  ///< decimal
    std::string name;
    std::string service_url;
    int permission = 0;

    /// Every use of a managed seal is confirmed by the seal-management service, and logged there.
    bool managed() const { return permission == 1 || permission == 3; }
};

/// The certificate extension that holds an identifier of its holder, and the one to ask when that is missing.
struct IdentifierOids {
    const char* standard;
    /// Follows the setting `ownerOidArc`.
    const char* below_arc;
};
constexpr IdentifierOids kOwnerIdOids{"2.16.840.1.113732.2", ".2.1.1.1"};
constexpr IdentifierOids kEntityIdOids{"1.2.86.11.7.1.8", ".2.1.1.23"};

/// The seal engine; each control holds one. It logs in to the USB key, reads the seal from it, signs a document's
/// content together with the seal picture, and verifies and describes the signature text that results.
///
/// Contents, display contents and signature texts are signed or stored, so they are GBK. All other texts are UTF-8.
/// An operation shows its own boxes. The certificate library is bound when it is first needed.
class CSignUtil {
public:
    static constexpr int kNoCertificate = -1;
    static constexpr int kCancelled = -2;
    static constexpr size_t kMaxKeptCopySize = 4000;

    explicit CSignUtil(SealUi& ui, const platform::Clock& clock = platform::system_clock());
    CSignUtil(const CSignUtil&) = delete;
    CSignUtil& operator=(const CSignUtil&) = delete;
    virtual ~CSignUtil();

    // What a control persists and gives back.

    /// Empty while the control holds no seal.
    const std::string& signature_text() const { return m_signature_text; }
    void set_signature_text(std::string text) { m_signature_text = std::move(text); }

    /// The seal picture as an image file.
    const Bytes& picture() const { return m_picture; }
    void set_picture(Bytes picture) { m_picture = std::move(picture); }

    /// The seal file without its picture; its size is `headerLength`. One above kMaxKeptCopySize is given as empty.
    ByteView kept_copy() const;
    /// Takes no more than `length` bytes, than there are, or than kMaxKeptCopySize.
    void set_kept_copy(ByteView bytes, int64_t length);

    /// When not empty, this address goes before the user's option and the seal file's own.
    void set_service_url(std::string url) { m_service_url = std::move(url); }

    // The progress window.

    void CreateProgressDlg();
    void CloseProgressDlg();
    /// Does nothing while the window is closed.
    void SetProgress(int position, const std::string& text);

    /// A number from "software\VEMOSign", or else from "software\VEMO". -1 without it, and without the first key.
    static int GetRegDword(std::string_view name);

    // Sealing.

    /// Chooses the certificate: 0, kNoCertificate or kCancelled. A single certificate is taken without a dialog, and
    /// the certificate library asks for its PIN when it signs.
    int Login();
    const std::string& container() const { return m_container; }

    /// After Login: 0 when there is no stored seal or it is this user's, else -1.
    int CheckOwner();
    /// Logs in and has the key prove itself. True for an empty text too.
    bool CheckOwnerWithLogin(std::string_view signature_text);
    bool CheckStoredOwner() { return CheckOwnerWithLogin(m_signature_text); }

    /// The owner checks and SignData show no box for some failures. This says why the last of them failed, unless that
    /// has been said or the user cancelled.
    void ShowUntoldFailure();

    /// After Login: seals the content with the picture given in Base64 or, without one, with the seal on the key.
    /// 1, or a negative value and an unchanged signature text. Closes the progress window.
    int Sign(std::string_view content, std::string_view display_content, std::string_view picture_data = {});

    /// The signature text for the content and the current picture.
    std::optional<std::string> SignData(std::string_view content, std::string_view display_content);

    /// After Sign: checks the seal file again and, for a managed seal, writes the service's log. The seal stays made
    /// whatever comes of it.
    void ReportSealing(const std::string& description);

    // Verifying and describing. A seal verifies only when a trusted authority (crypto/trust.h) vouches for its
    // certificate at the sign time that the seal states; the end of validity and revocation are not looked at.

    /// Whether the signature text matches the content just read. Loads its picture.
    bool VerifyData(std::string_view sFormData, std::string_view sEncodeData, bool quiet);

    /// Load the picture of a signature text, or of the stored one, and give its display content. Empty when damaged.
    std::string ParseContentBlock(std::string_view signature_text);
    std::string GetSignedContent() { return ParseContentBlock(m_signature_text); }

    /// Empty without a seal, and after a box for a damaged one. With `quiet` there is no box.
    std::string GetSignerName(bool quiet = false);
    std::string GetSignerCertInfo(int item);
    /// In local time: "2024年05月06日 09时10分11秒" and "2024-05-06 09:10:11".
    std::string GetSignTimeText() const;
    std::string GetSignTimeISO() const;
    /// The markup for SealUi::show_tip. The arguments are plain text.
    std::string GetTipHtml(std::string_view note, std::string_view seal_type);

    void ShowSealInfo(std::string_view signature_text);
    void ShowStoredSealInfo() { ShowSealInfo(m_signature_text); }
    void ShowCertFile(std::string_view signature_text);
    void ShowSignerCert() { ShowCertFile(m_signature_text); }

    // The seal files on the key. Each reader makes the seal's picture the engine's.

    /// "ESEAL" or, when the key has none, "stamp2": 0 or -1.
    int ReadSeal(const std::string& container);
    /// 0; -1 when there is no such file; -2 when it cannot be read or fails its check.
    int ReadESealFile(const std::string& container);
    /// 1; -1 and -2 as for ReadKeyFile; -3 without its marker; -4 without a picture.
    int ReadStampFile(const std::string& container);
    /// 0; -1 when there is no such file; -2 when it cannot be read.
    int ReadKeyFile(const std::string& container, const std::string& name, Bytes& bytes);
    /// 0; -1 for no seal file or a failed online check; -2 for a wrong signature.
    int CheckESealFile(ByteView file);
    /// Checks the kept copy together with the current picture, online too for a managed seal.
    std::optional<SealIdentity> RecheckESealFile();

    // The seal-management service, through libStampSoap.so. `container_field` is a container's name up to its "/".

    /// 2 for a valid seal, 7 for one whose certificate has been renewed, and -1, after a box, for all else.
    /// Mode 1 is the check before sealing.
    int CallCheckEsealValidity(const std::string& seal_id, std::string& service_time,
                               const std::string& container_field, int mode, const std::string& url);
    /// The service's answer, or -1.
    int CallWriteSignLog(const std::string& seal_id, const std::string& time, const std::string& description,
                         const std::string& url);
    /// 1 when done, 0 when not, -1 without the library. Certificate and signature are Base64.
    int CallUpdateESealCert(const std::string& seal_id, const std::string& container_field,
                            const std::string& certificate, const std::string& signature, const std::string& url);
    /// 1 valid, 2 outside its validity, 3 revoked; -1 on failure.
    int CallCheckCertValidity(const std::string& container_field, const std::string& url);

    /// The certificate library, for the controls' own questions about the key.
    ZRQUtil& library();

private:
    std::optional<SecretBytes> ask_for_pin(const PinRequest& request);
    /// The container's name up to its "/"; empty when it has none.
    std::string short_container() const;
    /// Remembers why an operation fails without a box.
    std::nullopt_t fail_untold(std::string reason);
    std::optional<Bytes> sign_with_key(ByteView data);
    /// Whether a trusted authority vouches for the certificate at that moment, brought within the certificate's
    /// validity; logs why not, naming `whose`.
    static bool vouched_for(ByteView certificate, int64_t moment, std::string_view whose);
    /// The sign time field: whole seconds since 1970 and nothing else.
    static std::optional<int64_t> stated_sign_time(std::string_view field);
    std::optional<std::string> public_key_if_in_force(ByteView certificate);
    int seal_content(std::string_view content, std::string_view display_content, std::string_view picture_data);
    int load_picture_to_sign(std::string_view picture_data);
    std::optional<std::string> signer_name(std::string_view signature_text, bool quiet);

    struct Owner;
    enum class EmptyValue { kCounts, kIsMissing };
    std::optional<Owner> owner_of(ByteView certificate, EmptyValue empty);
    std::optional<Owner> owner_of_seal(std::string_view signature_text, EmptyValue empty);
    bool user_is(const Owner& owner, EmptyValue empty, const std::string& caption);

    std::string service_address(const SealIdentity& seal);
    bool confirm_online(const SealIdentity& seal);
    bool renew_certificate(const SealIdentity& seal, const std::string& url);

    struct Progress {
        int position = 0;
        std::string text;
    };

    SealUi& m_ui;
    const platform::Clock& m_clock;
    std::string m_signature_text;
    Bytes m_picture;
    Bytes m_kept_copy;
    std::string m_service_url;
    std::string m_container;
    /// The service's time at the last online check, or 0.
    int64_t m_server_time = 0;
    std::string m_untold_failure;
    /// Nothing while the window is closed.
    std::optional<Progress> m_progress;
    std::unique_ptr<ZRQUtil> m_library;
};

}  // namespace eseal
