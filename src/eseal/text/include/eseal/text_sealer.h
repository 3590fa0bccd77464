#pragma once

#include <memory>

#include "eseal/control_base.h"
#include "eseal/pic_mgr.h"
#include "eseal/property_bag.h"
#include "eseal/protection_lift.h"
#include "eseal/seal_commands.h"
#include "eseal/seal_group.h"
#include "eseal/sign_util.h"
#include "eseal/writer_host.h"

namespace eseal {

struct SealPropertySet;

/// What a sealing chose to cover. Earlier releases made 1 and 2; this one makes 3, 4 and 5.
enum SignType : int32_t {
    kSignTypeUnset = -1,
    kWholeTextOld = 1,
    kSelectionOld = 2,
    kSelection = 3,
    kWholeText = 4,
    kSealCell = 5,
    kOtherSuite = 11,
};

/// One seal in a word-processor document: it signs the document's content with the user's USB key and seal picture,
/// keeps the signature in the document, verifies it against the document as it then stands, and protects the
/// document. The word processor is reached only through a WriterHost.
///
/// All seals of a process know each other, so that the seals of one document share its protection password, are
/// verified together and give one report. Everything runs on the host's user-interface thread.
class TextSealer final : public CCOleControl, public SealGroup<TextSealer> {
public:
    static constexpr char kProgId[] = "VEMOTEXTSEALER.VEMOTextSealerCtrl.1";
    static constexpr char kProduct[] = "VEMO电子签章 V4.1";

    /// A new seal shows the sample picture.
    TextSealer(WriterHost& host, SealUi& ui);
    ~TextSealer() override;
    TextSealer(const TextSealer&) = delete;
    TextSealer& operator=(const TextSealer&) = delete;

    /// The stream form of the persisted properties, as the host keeps it.
    void Load(ByteView properties);
    Bytes Save() const;
    /// The property-bag form of the same properties, for a host that keeps them by name. A bag of another version
    /// leaves the seal as it is.
    void LoadBag(const PropertyBag& bag);
    PropertyBag SaveBag() const;

    // The dispatch interface.

    /// 0 for the sample, 1 shown as valid, -1 shown as invalid.
    short GetState() const { return static_cast<short>(m_picture.GetState()); }
    /// Quietly: 1 valid, 0 invalid, -1 no seal or the protected document could not be read.
    short VerifyESeal() { return Verify(true); }
    std::string GetESealCerName() { return m_engine.GetSignerName(); }
    std::string GetESealCerInfo(int item) { return m_engine.GetSignerCertInfo(item); }
    void SignESeal();
    bool ProtectDoc(const std::string& password);
    bool UnprotectDoc(const std::string& password);
    bool SetProtectPassword(const std::string& password);
    /// Verifies every seal of the document and shows the report. Returns 0.
    short VerifyDocAllESeal();
    short GetVisible() const { return m_visible ? 1 : 0; }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetHide() { set_shown(false); }
    void SetShow() { set_shown(true); }
    void SetSignLogMemo(std::string memo) { m_sign_log_memo = std::move(memo); }
    /// The page texts as XML in GB2312, UTF-8 here.
    std::string GetDocContentXML();
    void SetWebServiceURL(std::string url) { m_engine.set_service_url(std::move(url)); }
    /// This seal's own object only.
    void ShowAllESeal() { show_one(true); }
    void HideAllESeal() { show_one(false); }
    void AboutBox() { m_ui.show_about(kProduct); }

    // The window.

    /// Draws the seal again from its own properties and picture: what the document shows of it is no evidence.
    void Redraw() { refresh(); }

    /// The document was opened: shows one report for its seals, unless one of them has shown it already.
    void OnDocumentOpened();
    /// The items of the context menu; the diagnostic ones only when asked for.
    std::vector<MenuItem> ContextMenu(bool diagnostics);
    /// Shows the context menu and carries out its command.
    void OnContextMenu(bool diagnostics);
    void RunCommand(int command);

    // For reports and tests.

    const std::string& result_text() const { return m_result_text; }
    int32_t sign_type() const { return m_sign_type; }
    const std::string& note() const { return m_note; }
    const CPicMgr& picture() const { return m_picture; }
    const CSignUtil& engine() const { return m_engine; }
    DisplaySize display_size() const { return m_display; }
    WriterHost& host() { return m_host; }

    /// The objects of the document as a listing, and the word processor's version.
    std::string GetObjectsReport();

private:
    enum class Outcome { kNone, kValid, kInvalid };
    /// Lifts the document's protection for as long as the result lives.
    ProtectionLift lift_protection();

    // Sealing.
    struct Choices;
    std::optional<std::string> read_content(Choices& choices);
    void commit_seal(const Choices& choices, PixelSize old_size);
    void abandon_sealing(const Choices& choices, bool was_saved);
    void report_sealing();
    void protect_automatically();

    // Verifying.
    short Verify(bool quiet);
    /// The document's content as seals read it: in the form of earlier seals, what seals made now add to it (how the
    /// text is drawn), and what of the document seals of earlier forms leave uncovered (empty for nothing).
    struct ReadContent {
        std::string earlier;
        std::string shown;
        std::string uncovered;
    };
    std::optional<ReadContent> content_for_verification(bool formats, std::string& failure);
    /// Draws the outcome, stores it as the result text and, unless quiet, tells it; `why` is added to a failure.
    void show_outcome(bool valid, bool quiet, const std::string& why = {});
    std::string sign_type_text(bool formats) const;
    /// The report of this seal's document; empty when it holds no seal.
    std::string DocumentReport(bool verify_first);

    // The document and its seals.
    friend class SealGroup<TextSealer>;
    const void* document_identity() const { return m_host.document(); }
    std::string bookmark_name();
    /// Every seal of the document.
    void set_shown(bool shown);
    void show_one(bool shown);
    void remove_or_delete();
    void toggle_position_lock();
    void change_display_size();
    void toggle_protection();
    void SetMovable(bool movable) override;
    void OnMoved(int dx, int dy) override;
    void rebuild_tip(const std::string& markup);
    /// Stores the properties and the picture with the seal.
    void store();
    SealPropertySet properties() const;
    /// Takes over stored properties, with the content-format version already mended by the form's own rule.
    void take_over(const SealPropertySet& p, int16_t version);
    /// What loading does in both forms once the properties are in.
    void after_load();
    /// Draws the seal again from what it holds, leaving the document's saved flag as it was.
    void refresh();
    /// Protects the document with the password and draws its seals again at their sizes.
    bool protect_document(const std::string& password);
    /// Sizes the seal to a few pixels and back, which makes the word processor lay it out again.
    void resize_to_redraw();
    void reset_display_size();

    WriterHost& m_host;
    SealUi& m_ui;
    CSignUtil m_engine;
    CPicMgr m_picture;

    bool m_visible = true;
    bool m_result_shown = false;
    /// Whether the last seal verified or made signed its formats.
    bool m_formats_signed = true;
    Outcome m_outcome = Outcome::kNone;
    std::string m_result_text;
    std::string m_sign_log_memo;

    // Persisted.
    Bytes m_pic_hash;
    std::string m_password;
    std::string m_note;
    std::string m_bookmark_name;
    std::string m_system_info;
    int32_t m_sign_type = kSignTypeUnset;
    bool m_sign_bookmark = false;
    bool m_sign_font_size = false;
    bool m_sign_font_color = true;
    bool m_sign_pic_info = true;
    bool m_sign_text_box = false;
    int16_t m_version = 1;
    int16_t m_max_print_count = -1;
    bool m_print_seal = true;
    uint32_t m_view_state = 0;
    DisplaySize m_display;
};

}  // namespace eseal
