#pragma once

#include <map>

#include "eseal/calc_host.h"
#include "eseal/control_base.h"
#include "eseal/pic_mgr.h"
#include "eseal/protection_lift.h"
#include "eseal/seal_group.h"
#include "eseal/sign_util.h"

namespace eseal {

struct GridPropertySet;

/// What a spreadsheet seal covers. Seals of earlier releases carry no type.
enum GridSignType : int32_t {
    kGridSignTypeUnset = -1,
    kAllTextCells = 1,
    kSealedRange = 2,
};

/// Commands of a spreadsheet seal's context menu.
enum GridCommand : int {
    kGridSeal = 32768,
    kGridVerify = 32769,
    kGridRemove = 32770,
    kGridSignTime = 32779,
    kGridCertificate = 32780,
    kGridAbout = 32782,
    kGridPosition = 32783,
    kGridProtection = 32784,
    kGridDisplaySize = 32789,
};

/// One seal on a sheet of a workbook: it signs the displayed text and font of the sheet's cells and the places of its
/// drawing objects with the user's USB key and seal picture, keeps the signature in the workbook, verifies it against
/// the sheet as it then stands, and protects the workbook. The spreadsheet is reached only through a CalcHost.
///
/// All seals of a process know each other, so that the seals of one workbook share its protection password, are
/// verified together and give one report. Everything runs on the host's user-interface thread.
class GridSealer final : public CCOleControl, public SealGroup<GridSealer> {
public:
    static constexpr char kProgId[] = "VEMOGRIDSEALER.VEMOGridSealerCtrl.1";
    static constexpr char kProduct[] = "VEMO电子签章 V4.1";
    /// The newest content version this release reads and the one it seals with.
    static constexpr int16_t kContentVersion = 2;

    /// A new seal shows the sample picture.
    GridSealer(CalcHost& host, SealUi& ui);
    ~GridSealer() override;
    GridSealer(const GridSealer&) = delete;
    GridSealer& operator=(const GridSealer&) = delete;

    /// The stream form of the persisted properties, as the host keeps it.
    void Load(ByteView properties);
    Bytes Save() const;
    /// The property-bag form, for hosts that keep named values.
    void LoadBag(const std::map<std::string, std::string>& bag);
    std::map<std::string, std::string> SaveBag() const;

    // The dispatch interface.

    void SetSignLogMemo(std::string memo) { m_sign_log_memo = std::move(memo); }
    std::string GetESealCerInfo(int item) { return m_engine.GetSignerCertInfo(item); }
    /// Always empty: the signer's name is in the certificate information.
    std::string GetESealCerName() const { return {}; }
    /// 0 for the sample, 1 shown as valid, -1 shown as invalid.
    short GetState() const { return static_cast<short>(m_picture.GetState()); }
    void SignESeal();
    /// Verifies quietly, then gives GetState.
    short VerifyESeal();
    /// An empty address keeps the one given before.
    void SetWebServiceURL(const std::string& url);
    void SetShow() { set_shown(true); }
    void SetHide() { set_shown(false); }
    /// Verifies every seal of the workbook and shows the report.
    void VerifyDocAllESeal();
    /// The toolbar's show or hide: the first seal decides, hiding all when it is shown and showing all otherwise.
    static void ToggleShown(const std::vector<GridSealer*>& seals);
    /// Protects the seal's sheet, or the workbook's structure and every sheet.
    void ProtectSheet(const std::string& password);
    void ProtectAll(const std::string& password);
    void AboutBox() { m_ui.show_about(kProduct); }

    // The workbook's life.

    /// Draws the seal again from its own properties and picture, and locks it where it stands when it is sealed: what
    /// the workbook shows of it is no evidence.
    void Redraw();

    /// The workbook was opened with this seal: true when it is to give the open-time report, after a short pause in
    /// which the sheets are laid out. While one report is due, no other workbook gets one.
    bool BeginOpenTimeReport();
    /// The pause has passed: verifies the seals of the open-time seal's workbook and shows the report.
    static void FinishOpenTimeReport();

    /// The items of the context menu.
    std::vector<MenuItem> ContextMenu();
    /// Shows the context menu and carries out its command.
    void OnContextMenu();
    void RunCommand(int command);

    // For reports and tests.

    const std::string& result_text() const { return m_result_text; }
    int32_t sign_type() const { return m_sign_type; }
    int16_t version() const { return m_version; }
    const std::string& password() const { return m_password; }
    const CPicMgr& picture() const { return m_picture; }
    const CSignUtil& engine() const { return m_engine; }
    DisplaySize display_size() const { return m_display; }
    bool shown() const { return m_shown; }
    CalcHost& host() { return m_host; }

private:
    /// Lifts the workbook's protection for as long as the result lives.
    ProtectionLift lift_protection();
    enum class Outcome { kNone, kValid, kInvalid };

    void apply(const GridPropertySet& p);
    GridPropertySet properties() const;

    // Sealing and verifying.
    /// Selects the whole range, or its first cell; nothing for an address that names none.
    void SelectAddressRange(const std::string& address);
    void SelectAddressFirstCell(const std::string& address);
    /// The workbook's content as the seal now signs it and as a seal of an earlier release signed it, and what the
    /// second leaves uncovered in the cells.
    struct ReadContent {
        std::string drawn;
        std::string earlier;
        std::string uncovered;
    };
    std::optional<ReadContent> workbook_content();
    bool verify_content(const std::string& content);
    /// 1 valid, 0 not; the outcome is drawn, kept and stored.
    int VerifySeal();
    void show_outcome(bool valid);
    /// What the seal covers, in its tooltip and in its result line.
    std::string sign_type_tip() const;
    std::string sign_type_line() const;
    std::string result_message();
    /// Verifies the seals of this seal's workbook and gives the report.
    std::string WorkbookReport();
    void protect_after_sealing(bool lifted);

    // The workbook and its seals.
    friend class SealGroup<GridSealer>;
    const void* document_identity() const { return m_host.workbook(); }
    void set_shown(bool shown);
    void protect(const std::string& password, bool whole_workbook);
    void verify_with_boxes();
    void remove_or_delete();
    void toggle_position_lock();
    void change_display_size();
    void toggle_protection();
    void SetMovable(bool movable) override;
    /// Stores the properties and the picture with the seal.
    void store();
    void reset_display_size();

    CalcHost& m_host;
    SealUi& m_ui;
    CSignUtil m_engine;
    CPicMgr m_picture;

    bool m_shown = true;
    Outcome m_outcome = Outcome::kNone;
    std::string m_result_text;
    /// What the cells hold that the last verified seal, of an earlier release, did not cover.
    std::string m_not_covered;
    std::string m_sign_log_memo;

    // Persisted.
    Bytes m_pic_hash;
    std::string m_password;
    std::string m_note;
    bool m_sign_bookmark = false;
    int32_t m_sign_type = kGridSignTypeUnset;
    std::string m_bookmark;
    int16_t m_version = 1;
    int16_t m_ver_riverton_sim = 0;
    DisplaySize m_display;
};

}  // namespace eseal
