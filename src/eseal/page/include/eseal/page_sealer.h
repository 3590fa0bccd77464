#pragma once

#include <functional>
#include <optional>
#include <string>

#include "eseal/page_snapshot.h"
#include "eseal/pic_mgr.h"
#include "eseal/settings.h"
#include "eseal/sign_util.h"

namespace eseal {

/// The events that a seal raises in its page.
enum class PageEvent { kOnSign, kOnVerify, kOnSignRemoved, kOnSigned };

/// One seal on a web page. It seals the values of a form, or a text that the page hands over, with the user's USB key
/// and seal picture, keeps the signature as a text that the page stores and gives back, and verifies it against the
/// form as the page then shows it.
///
/// The control never reaches into the page itself: the page's script reports the page with every call (`SetPage`),
/// and applies what `style()`, `visible()` and `picture()` say afterwards. Texts that cross to the page are GBK.
class PageSealer {
public:
    static constexpr char kProduct[] = "VEMO电子签章 V4.1";
    /// How often a form seal is checked against its page.
    static constexpr int kDefaultVerifyIntervalMs = Settings::kDefaultPageVerifyIntervalMs;

    using EventSink = std::function<void(PageEvent)>;

    PageSealer(SealUi& ui, EventSink events);

    /// The page as it stands now; every other operation reads this one.
    void SetPage(PageSnapshot page);

    /// The properties that the page keeps for the control, as it loads: a seal that it held before is shown once it
    /// has been verified.
    void Load(bool visible, bool editable, std::string signature);

    // Properties.
    bool GetVisible() const { return m_bVisible; }
    void SetVisible(bool visible);
    bool GetEditable() const { return m_bEditable; }
    void SetEditable(bool editable) { m_bEditable = editable; }
    const std::string& GetSignature() const;
    /// As the page sets the property: the seal is taken in and shown, checked or not.
    void PutSignature(std::string signature);
    int GetOppositeX() const { return m_lOppositeX; }
    void SetOppositeX(int x) { m_lOppositeX = x; }
    int GetOppositeY() const { return m_lOppositeY; }
    void SetOppositeY(int y) { m_lOppositeY = y; }
    int GetDrawMode() const { return m_nDrawMode; }
    void SetDrawMode(int mode) { m_nDrawMode = mode; }

    // Sealing.
    bool SignFormFields(const std::string& form, const std::string& fields, bool silent);
    bool SetProtectForm(const std::string& form, const std::string& fields);
    /// The new signature text, or empty.
    std::string Sign(const std::string& data);

    // Verifying and removing.
    int IsSigned() const { return m_picMgr.GetState(); }
    bool SetSignature(std::string signature);
    /// 1 when the form still reads as it was sealed, else 0.
    int VerifyFormFields();
    int Verify(const std::string& data, const std::string& signature);
    void ShowLastVerifyResult();
    bool RemoveSign() { return remove(true, true); }
    bool RemoveESign(bool alert) { return remove(false, alert); }

    // The page.
    /// Where the control's element stands on the page, as the page last reported it or the control moved it.
    std::pair<int, int> GetCtrlPos() const { return {m_page.style.left, m_page.style.top}; }
    int GetXPos() const { return GetCtrlPos().first; }
    int GetYPos() const { return GetCtrlPos().second; }
    void SetCtrlPos(int x, int y);
    bool SetDisplayRect(int16_t left, int16_t top, int16_t width, int16_t height);
    void SetDefaultSize(int16_t width, int16_t height);
    bool SetOffsetPos(const std::string& element, int16_t offset_x, int16_t offset_y);
    /// The page has been drawn: a seal that was loaded is verified once the document is ready.
    void OnDraw();
    /// The re-verification interval has passed.
    void OnVerifyTimer();
    /// The user drags the seal by so many pixels; a sealed one stays. True when it moved.
    bool DragBy(int dx, int dy);
    void OnContextMenu();
    void RunCommand(int command);
    /// The element that the control follows, or empty.
    const std::string& anchor() const { return m_sAnchorElement; }

    // The key and its certificate.
    bool IsKeyReady();
    std::string GetCerOID();
    std::string GetCerInfo(int item);
    void SetKeyPassWord(const std::string&) {}
    void SetWebServiceURL(const std::string& url);
    void SetSignLogMemo(std::string memo) { m_sSignLogMemo = std::move(memo); }

    // Texts.
    std::string GetSignTime() const;
    /// The Base64 seal picture in a signature text.
    static std::string GetESealFromSignature(std::string_view signature);
    static std::string Base64Encode(const std::string& path);
    void AboutBox() { m_ui.show_about(kProduct); }

    // What the script applies to the page.
    const ElementStyle& style() const { return m_page.style; }
    bool visible() const { return m_bVisible; }
    /// Counts up whenever the picture changes, so that the script fetches it only then.
    int picture_version() const { return m_picture_version; }
    const CPicMgr& picture() const { return m_picMgr; }
    int verify_interval_ms() const { return m_verify_interval_ms; }
    void set_verify_interval_ms(int interval) { m_verify_interval_ms = interval; }

    const CSignUtil& engine() const { return m_engine; }
    const std::string& form_name() const { return m_sFormName; }
    const std::string& field_list() const { return m_sFieldList; }

private:
    struct Placement;
    void take_signature();
    /// Loads the engine's picture; false when it cannot be drawn.
    bool load_picture(bool valid, int mark_style);
    void MoveCtrl(const ElementRect& rect);
    bool MoveCtrlBy(int dx, int dy);
    /// The place of a named element of the page, all zero when the page has no single element of that name.
    ElementRect GetElementRect(const std::string& name) const;
    /// Keeps the centre where it was while the size changes from `old_size` to `new_size`.
    void recentre(PixelSize old_size, PixelSize new_size);
    void place_at_seal_position();
    void reset_seal();
    bool remove(bool info_box, bool alert);
    void raise(PageEvent event) const;
    std::string position_seal_text(std::string_view form_text) const;

    SealUi& m_ui;
    EventSink m_events;
    CSignUtil m_engine;
    CPicMgr m_picMgr;
    PageSnapshot m_page;

    bool m_bVisible = true;
    std::string m_sSignature;
    bool m_bEditable = true;
    int m_lOppositeX = 0;
    int m_lOppositeY = 0;
    int m_nDrawMode = 1;
    std::string m_sFormName;
    std::string m_sFieldList;
    std::string m_sSignLogMemo;
    bool m_bSigned = false;
    bool m_bBusy = false;
    int m_nVerifyResult = 0;
    std::optional<std::pair<int, int>> m_ptSignPos;
    ElementRect m_rcDisplay;
    std::optional<PixelSize> m_szDefault;
    std::string m_sAnchorElement;
    int m_nAnchorOffsetX = 0;
    int m_nAnchorOffsetY = 0;
    bool m_bVerifyPending = true;
    int m_picture_version = 0;
    int m_verify_interval_ms = kDefaultVerifyIntervalMs;
};

}  // namespace eseal
