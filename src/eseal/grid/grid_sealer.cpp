/*
 * Holds a spreadsheet seal's state and moves it between the workbook, the seal's picture and the
 * context menu. Load and LoadBag both end in apply, which replaces the kept fields and draws the
 * picture from the signature; Save and SaveBag go the other way through properties. store hands
 * the host the tip, stream, picture and size together, so these must be up to date before it runs.
 * RunCommand leads from a menu choice to the sealing, verifying, removing and protecting methods.
 */
#include <algorithm>

#include "eseal/tip_text.h"
#include "grid_internal.h"
#include "grid_properties.h"

namespace eseal {
namespace {

constexpr int kLargestPercent = 300;
// A stored version outside 0 to 100 is read as 1 and brings no notice of a newer release.
constexpr int kLargestVersion = 100;
constexpr size_t kLargestPicHash = 255;

}  // namespace

// Returns a reference so that callers can both test and set the one pointer shared by all seals;
// null means that no report is due.
GridSealer*& open_time_seal() {
    static GridSealer* seal = nullptr;
    return seal;
}

GridSealer::GridSealer(CalcHost& host, SealUi& ui) : m_host(host), m_ui(ui), m_engine(ui) {
    reset_display_size();
}

// FinishOpenTimeReport calls through this pointer, so a seal destroyed before its report must
// withdraw itself.
GridSealer::~GridSealer() {
    if (open_time_seal() == this)
        open_time_seal() = nullptr;
}

// Takes the size from the picture now held, so it has to run after a new picture is loaded, not
// before.
void GridSealer::reset_display_size() {
    m_display = {100, m_picture.size().width, m_picture.size().height};
}

// Both stored forms come from this one snapshot. A new field has to be added here and in apply, as
// well as to the stream and bag methods, to survive a save and a load.
GridPropertySet GridSealer::properties() const {
    GridPropertySet p;
    p.store_sealing(m_engine, m_password, m_note);
    p.picHash = m_pic_hash;
    p.m_bSignBookmark = m_sign_bookmark ? 1 : 0;
    p.m_signType = m_sign_type;
    p.m_sBookmark = m_bookmark;
    p.m_iDisHeight = static_cast<int16_t>(m_display.height);
    p.m_iDisWidth = static_cast<int16_t>(m_display.width);
    p.m_iDisPercent = static_cast<int16_t>(m_display.percent);
    p.m_iVersion = m_version;
    p.m_iVerRivertonSim = m_ver_riverton_sim;
    return p;
}

Bytes GridSealer::Save() const {
    return properties().stream();
}

std::map<std::string, std::string> GridSealer::SaveBag() const {
    return properties().bag();
}

void GridSealer::Load(ByteView stream) {
    const GridPropertySet p = GridPropertySet::from_stream(stream);
    apply(p);
    // Tests the version as stored, since apply may have replaced it. The seal is already loaded by
    // then, so the notice does not stop it from opening.
    if (p.m_iVersion > kContentVersion && p.m_iVersion <= kLargestVersion)
        m_ui.ShowErrorBox(kNewerReleaseNotice);
}

void GridSealer::LoadBag(const std::map<std::string, std::string>& bag) {
    apply(GridPropertySet::from_bag(bag));
}

// The engine is filled first because the signature text it then holds decides whether a picture is
// drawn and whether the seal is locked in place.
void GridSealer::apply(const GridPropertySet& p) {
    p.load_sealing(m_engine, m_password, m_note);
    // Earlier releases kept a digest of the sheet's shapes here; anything longer is no such digest.
    m_pic_hash = p.picHash.size() <= kLargestPicHash ? p.picHash : Bytes();
    m_sign_bookmark = p.m_bSignBookmark != 0;
    m_sign_type = p.m_signType;
    m_bookmark = p.m_sBookmark;
    m_display = {p.m_iDisPercent, p.m_iDisWidth, p.m_iDisHeight};
    // For example, -3 and 101 become 1, while 100 stays. Verification later uses this number to
    // choose how the shapes text is read.
    m_version = p.m_iVersion < 0 || p.m_iVersion > kLargestVersion ? int16_t{1} : p.m_iVersion;
    m_ver_riverton_sim = p.m_iVerRivertonSim;

    m_picture = CPicMgr();
    if (!m_engine.signature_text().empty()) {
        // Drawn from its own signature, never from what the workbook shows, and marked as not yet verified.
        m_engine.GetSignedContent();
        m_picture.SetRedrawFlags(false, true);
        m_picture.LoadPicture(m_engine.picture(), true, CPicMgr::kBar);
        set_tip_text(kNotVerifiedTip);
        // The base class is called directly so that loading sends nothing to the host; Redraw
        // passes the lock on later.
        CCOleControl::SetMovable(false);
    } else {
        set_tip_text({});
        CCOleControl::SetMovable(true);
    }
    // Comes last because the reset needs the loaded picture's size. A stored 150 keeps its width
    // and height; 0, 301 and also 100 take the picture's own size.
    if (m_display.percent < 1 || m_display.percent > kLargestPercent || m_display.percent == 100)
        reset_display_size();
}

void GridSealer::Redraw() {
    // Read before store, which may mark the workbook as changed; drawing the seal again is no
    // edit, so the earlier state is put back.
    const bool was_saved = m_host.IsWorkbookSaved();
    m_host.set_movable(movable());
    store();
    if (m_host.IsWorkbookSaved() != was_saved)
        m_host.set_saved(was_saved);
}

void GridSealer::SetWebServiceURL(const std::string& url) {
    if (!url.empty())
        m_engine.set_service_url(url);
}

void GridSealer::store() {
    m_host.set_tip(plain_tip(tip_text()));
    m_host.store(Save(), m_picture.transparent_png(), {m_display.width, m_display.height});
}

// The callbacks hold this seal, so the lift must not outlive it. document_password is passed as a
// call and is not looked up here.
ProtectionLift GridSealer::lift_protection() {
    return {{[this] { return m_host.IsWorkbookProtected(); },
             [this](const std::string& password, bool on) { return m_host.set_workbook_protection(password, on); }},
            m_password,
            [this] { return document_password(); }};
}

void GridSealer::SetMovable(bool movable) {
    CCOleControl::SetMovable(movable);
    m_host.set_movable(movable);
}

void GridSealer::set_shown(bool shown) {
    // Showing or hiding a seal changes nothing that the user would have to save.
    const bool was_saved = m_host.IsWorkbookSaved();
    m_shown = shown;
    m_host.SetSealObjectVisible(shown);
    if (m_host.IsWorkbookSaved() != was_saved)
        m_host.set_saved(was_saved);
}

// The first seal decides for the whole list: if it is visible and the second hidden, both end up
// hidden.
void GridSealer::ToggleShown(const std::vector<GridSealer*>& seals) {
    if (seals.empty())
        return;
    // What the spreadsheet shows decides, not the seal's own flag: a seal saved hidden opens hidden.
    const bool show = !seals.front()->m_host.object_visible();
    for (GridSealer* seal : seals)
        seal->set_shown(show);
}

std::vector<MenuItem> GridSealer::ContextMenu() {
    // These two are separate tests: sealed asks whether a signature is held, sample asks for the
    // picture's state. Position, size and protection are offered only with a signature.
    const bool sealed = !m_engine.signature_text().empty();
    const bool sample = GetState() == CPicMgr::kSample;
    std::vector<MenuItem> items = {
        {kGridSeal, sealed ? "重新签章..." : "文档签章...", true, MenuIcon::kSeal},
        {kGridVerify, "验证签章...", !sample, MenuIcon::kVerify},
        {},
        {kGridCertificate, "证书信息...", !sample, MenuIcon::kCertificate},
        {kGridSignTime, "签章时间...", !sample, MenuIcon::kTime},
        {},
        {kGridRemove, sample ? "删除样章" : "撤销签章", true, MenuIcon::kRemove},
    };
    if (sealed) {
        // Read once so that the entries agree: while the workbook is protected, the size entry is
        // missing and the protection entry offers to unlock.
        const bool is_protected = m_host.IsWorkbookProtected();
        items.push_back({kGridPosition, movable() ? "重新锁定位置" : "解除位置锁定", true, MenuIcon::kPosition});
        if (!is_protected)
            items.push_back({kGridDisplaySize, "设置显示大小...", true, MenuIcon::kSize});
        items.push_back({kGridProtection, is_protected ? "文档解锁..." : "文档保护...", true, MenuIcon::kProtection});
    }
    items.push_back({});
    items.push_back({kGridAbout, "关于...", true, MenuIcon::kAbout});
    return items;
}

void GridSealer::OnContextMenu() {
    if (!m_shown)
        return;
    m_ui.show_tip({});
    if (const auto command = m_ui.choose_command(ContextMenu()))
        RunCommand(*command);
}

void GridSealer::RunCommand(int command) {
    switch (command) {
        case kGridSeal: SignESeal(); break;
        case kGridVerify: verify_with_boxes(); break;
        case kGridCertificate: m_engine.ShowSignerCert(); break;
        case kGridSignTime: m_engine.ShowStoredSealInfo(); break;
        case kGridRemove: remove_or_delete(); break;
        case kGridPosition: toggle_position_lock(); break;
        case kGridDisplaySize: change_display_size(); break;
        case kGridProtection: toggle_protection(); break;
        case kGridAbout: AboutBox(); break;
        default: break;
    }
}

void GridSealer::remove_or_delete() {
    const bool sample = GetState() == CPicMgr::kSample;
    // Only the owner takes a seal away, and asking comes first: a refusal leaves the workbook as it was, protection
    // included.
    if (!sample && !m_engine.CheckStoredOwner())
        return;
    // Must be read before the lift, which may take the protection off and so hide that there was
    // any.
    const bool was_protected = m_host.IsWorkbookProtected();
    ProtectionLift lift = lift_protection();
    if (!lift.ok()) {
        m_ui.ShowErrorBox("当前文档处于密码保护状态，无法撤销签章!");
        return;
    }
    // The password and the remaining seals are gathered before the deletion, because protecting
    // again needs both afterwards. This seal is struck from the list so that its front is one that
    // stays.
    const std::string password = m_password;
    std::vector<GridSealer*> others = seals_of_document();
    std::erase(others, this);
    // A seal that stays keeps its workbook as it was.
    if (!m_host.DeleteSealObject())
        return;
    // The workbook stays open once its seal has gone; a seal that remains has its own sheet protected again.
    lift.release();
    if (was_protected && !others.empty())
        others.front()->protect(password, false);
    if (!sample)
        m_ui.ShowInfoBox("签章移除成功!");
}

// Locking is free to anyone, while unlocking asks for the owner first.
void GridSealer::toggle_position_lock() {
    if (movable()) {
        SetMovable(false);
        return;
    }
    if (m_engine.CheckStoredOwner()) {
        SetMovable(true);
        m_ui.ShowInfoBox("解除签章位置锁定成功!");
    } else {
        m_ui.ShowInfoBox("解除签章位置锁定失败!");
    }
}

void GridSealer::change_display_size() {
    const auto size = m_ui.ask_display_size(m_display, m_picture.size());
    // A cancelled dialog leaves the size as it was and stores nothing.
    if (!size)
        return;
    m_display = *size;
    store();
}

}  // namespace eseal
