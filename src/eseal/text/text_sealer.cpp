/*
 * Keeps one text seal in step with its stored form, its place in the word processor's document and
 * the user's menu commands. A stream or a bag becomes a property set, take_over copies that into
 * the members and the engine, and after_load sets the picture and movability; properties() goes
 * the opposite way. Changes reach the document through store(), which writes the members as they
 * stand, so they have to be set before it is called. A seal counts as signed when the engine holds
 * a signature text; otherwise it is a sample. Moving or removing a seal first takes a
 * ProtectionLift and gives up if that fails.
 */
#include <algorithm>

#include "document_content.h"
#include "eseal/debug_log.h"
#include "eseal/tip_text.h"
#include "platform/text.h"
#include "seal_properties.h"
#include "sealer_internal.h"

namespace eseal {
namespace {

// Load warns above this number but still keeps the seal: version 2 loads silently, version 3 loads
// with a notice.
constexpr int kNewestVersion = 2;
constexpr int kLargestPercent = 300;

}  // namespace

TextSealer::TextSealer(WriterHost& host, SealUi& ui) : m_host(host), m_ui(ui), m_engine(ui) {
    reset_display_size();
}

TextSealer::~TextSealer() = default;

// At 100 percent the size is the picture's own, so this has to run again whenever another picture
// is loaded at that scale.
void TextSealer::reset_display_size() {
    m_display = {100, m_picture.size().width, m_picture.size().height};
}

SealPropertySet TextSealer::properties() const {
    SealPropertySet p;
    p.store_sealing(m_engine, m_password, m_note);
    p.picHash = m_pic_hash;
    p.m_bSignBookmark = m_sign_bookmark;
    p.m_signType = m_sign_type;
    p.m_bSignFontSize = m_sign_font_size;
    p.m_bSignFontColor = m_sign_font_color;
    p.m_bSignPicInfo = m_sign_pic_info;
    p.m_bSignTextBox = m_sign_text_box;
    // Text is stored as GBK; take_over converts it back, so the two methods have to change
    // together.
    p.m_sSystemInfo = platform::to_gbk(m_system_info);
    p.m_sBookmarkName = platform::to_gbk(m_bookmark_name);
    p.m_iDisHeight = static_cast<int16_t>(m_display.height);
    p.m_iDisWidth = static_cast<int16_t>(m_display.width);
    p.m_iDisPercent = static_cast<int16_t>(m_display.percent);
    p.m_iVersion = m_version;
    p.m_iMaxPrintCount = m_max_print_count;
    p.m_bPrintESeal = m_print_seal;
    p.m_ulViewState = m_view_state;
    return p;
}

Bytes TextSealer::Save() const {
    return properties().stream();
}

PropertyBag TextSealer::SaveBag() const {
    return properties().bag();
}

void TextSealer::Load(ByteView stream) {
    const SealPropertySet p = SealPropertySet::from_stream(stream);
    // The stream form knows the versions of later releases and says so.
    const int16_t version = p.m_iVersion < 0 || p.m_iVersion > 100 ? int16_t{1} : p.m_iVersion;
    // The version goes in separately because it has been corrected: a stored -1 or 101 arrives as
    // 1, while 3 arrives unchanged and brings the notice below.
    take_over(p, version);
    if (m_version > kNewestVersion)
        m_ui.ShowErrorBox(kNewerReleaseNotice);
    after_load();
}

void TextSealer::LoadBag(const PropertyBag& bag) {
    const SealPropertySet p = SealPropertySet::from_bag(bag, properties());
    // Here a negative version alone is replaced. A value of 101, which Load would turn into 1, is
    // kept, and no notice is shown.
    take_over(p, p.m_iVersion < 0 ? int16_t{1} : p.m_iVersion);
    after_load();
}

void TextSealer::take_over(const SealPropertySet& p, int16_t version) {
    p.load_sealing(m_engine, m_password, m_note);
    m_pic_hash = p.picHash;
    m_sign_bookmark = p.m_bSignBookmark != 0;
    // A set without a sign type gets one from the bookmark flag, which is why that flag is copied
    // first: flag 1 gives kSelectionOld, flag 0 gives kWholeTextOld.
    m_sign_type = p.m_signType == kSignTypeUnset ? (m_sign_bookmark ? kSelectionOld : kWholeTextOld) : p.m_signType;
    m_sign_font_size = p.m_bSignFontSize != 0;
    m_sign_font_color = p.m_bSignFontColor != 0;
    m_sign_pic_info = p.m_bSignPicInfo != 0;
    m_sign_text_box = p.m_bSignTextBox != 0;
    m_system_info = platform::from_gbk(p.m_sSystemInfo);
    m_bookmark_name = platform::from_gbk(p.m_sBookmarkName);
    // Taken over unchecked; after_load puts a percent that is out of range right.
    m_display = {p.m_iDisPercent, p.m_iDisWidth, p.m_iDisHeight};
    m_version = version;
    m_max_print_count = p.m_iMaxPrintCount;
    m_print_seal = p.m_bPrintESeal != 0;
    m_view_state = p.m_ulViewState;
}

void TextSealer::after_load() {
    // Until it is verified, a seal is drawn as it was signed; the open event verifies it.
    if (!m_engine.signature_text().empty()) {
        m_engine.GetSignedContent();
        m_picture.LoadPicture(m_engine.picture(), true, CPicMgr::kBar);
        set_tip_text(kNotVerifiedTip);
        // The base class is called directly, so the host is not told while loading. This class's
        // own SetMovable would also call m_host.set_movable.
        CCOleControl::SetMovable(false);
    } else {
        CCOleControl::SetMovable(true);
    }
    // This has to follow LoadPicture, whose picture gives the size. A percent of 0 or 301 falls
    // back to 100, 100 itself is measured afresh, and 150 keeps the stored width and height.
    if (m_display.percent < 1 || m_display.percent > kLargestPercent || m_display.percent == 100)
        reset_display_size();
}

// A hidden seal is stored with an empty tip and no picture, but with its full properties and its
// size, so that showing it again needs no other source.
void TextSealer::store() {
    m_host.set_tip(m_visible ? plain_tip(tip_text()) : std::string());
    m_host.store(Save(), m_visible ? m_picture.transparent_png() : Bytes(), {m_display.width, m_display.height});
}

// The lambdas capture this, so the lift must not outlive the sealer; callers keep it as a local
// for as long as they work on the document.
ProtectionLift TextSealer::lift_protection() {
    return {{[this] { return m_host.IsDocProtected(); },
             [this](const std::string& password, bool on) { return m_host.SetDocProtection(password, on); }},
            m_password,
            [this] { return document_password(); }};
}

void TextSealer::rebuild_tip(const std::string& markup) {
    set_tip_text(markup);
}

void TextSealer::SetMovable(bool movable) {
    CCOleControl::SetMovable(movable);
    m_host.set_movable(movable);
}

void TextSealer::OnMoved(int dx, int dy) {
    ProtectionLift lift = lift_protection();
    if (!lift.ok()) {
        m_ui.ShowErrorBox(kReadError);
        return;
    }
    m_host.MoveSeal(dx, dy);
}

void TextSealer::set_shown(bool shown) {
    for (TextSealer* seal : seals_of_document())
        seal->show_one(shown);
}

namespace {

/// The size, in pixels, that a seal takes for a moment so that the word processor lays it out again.
constexpr int kRedrawSize = 10;

}  // namespace

// The host gets two different sizes in a row, first 10 by 10 and then the real one from m_display,
// which stays untouched. The saved flag is read before both and written back only if they changed
// it.
void TextSealer::resize_to_redraw() {
    const bool was_saved = m_host.saved();
    m_host.store(Save(), m_visible ? m_picture.transparent_png() : Bytes(), {kRedrawSize, kRedrawSize});
    store();
    if (m_host.saved() != was_saved)
        m_host.set_saved(was_saved);
}

void TextSealer::refresh() {
    // Drawing a seal again changes nothing that the user would have to save.
    const bool was_saved = m_host.saved();
    store();
    if (m_host.saved() != was_saved)
        m_host.set_saved(was_saved);
}

void TextSealer::show_one(bool shown) {
    // Set before refresh, because store() chooses tip and picture by it.
    m_visible = shown;
    refresh();
}

std::vector<MenuItem> TextSealer::ContextMenu(bool diagnostics) {
    // A seal whose stored signature is damaged is a seal all the same, though its picture may still be the sample.
    const bool sealed = !m_engine.signature_text().empty();
    const bool sample = !sealed;
    const bool is_protected = m_host.IsDocProtected();
    std::vector<MenuItem> items = {
        {kCommandSeal, sealed ? "重新签章..." : "文档签章...", true, MenuIcon::kSeal},
        {kCommandVerify, "验证签章...", !sample, MenuIcon::kVerify},
        {},
        {kCommandCertificate, "证书信息...", !sample, MenuIcon::kCertificate},
        {kCommandSignTime, "签章时间...", !sample, MenuIcon::kTime},
        {},
        {kCommandRemove, sample ? "删除样章" : "撤销签章", true, MenuIcon::kRemove},
    };
    if (sealed) {
        items.push_back({kCommandPosition, movable() ? "重新锁定位置" : "解除位置锁定", true, MenuIcon::kPosition});
        // The size entry is left out while the document is protected; the position and protection
        // entries stay.
        if (!is_protected)
            items.push_back({kCommandDisplaySize, "设置显示大小...", true, MenuIcon::kSize});
        items.push_back(
            {kCommandProtection, is_protected ? "文档解锁..." : "文档保护...", true, MenuIcon::kProtection});
    }
    items.push_back({});
    items.push_back({kCommandAbout, "关于...", true, MenuIcon::kAbout});
    if (diagnostics) {
        items.push_back({kCommandObjects, "查看文档对象信息..."});
        items.push_back({kCommandVersion, "查看word版本信息..."});
        items.push_back({kCommandSealersVersion, "查看签章人的word版本信息..."});
    }
    return items;
}

void TextSealer::OnContextMenu(bool diagnostics) {
    if (!m_visible)
        return;
    m_ui.show_tip({});
    if (const auto command = m_ui.choose_command(ContextMenu(diagnostics)))
        RunCommand(*command);
}

void TextSealer::RunCommand(int command) {
    switch (command) {
        case kCommandSeal: SignESeal(); break;
        case kCommandVerify: Verify(false); break;
        case kCommandCertificate: m_engine.ShowSignerCert(); break;
        case kCommandSignTime: m_engine.ShowStoredSealInfo(); break;
        case kCommandRemove: remove_or_delete(); break;
        case kCommandPosition: toggle_position_lock(); break;
        case kCommandDisplaySize: change_display_size(); break;
        case kCommandProtection: toggle_protection(); break;
        case kCommandAbout: AboutBox(); break;
        case kCommandObjects: m_ui.ShowInfoBox(GetObjectsReport()); break;
        case kCommandVersion: m_ui.ShowInfoBox(m_host.version_text()); break;
        case kCommandSealersVersion: m_ui.ShowInfoBox(m_system_info); break;
        default: break;
    }
}

void TextSealer::remove_or_delete() {
    const bool sample = m_engine.signature_text().empty();
    // Only the owner of a seal may take it away; a refusal leaves the document as it was, protection included.
    if (!sample && !m_engine.CheckStoredOwner())
        return;
    ProtectionLift lift = lift_protection();
    if (!lift.ok()) {
        m_ui.ShowErrorBox("当前文档处于密码保护状态，无法撤销签章!");
        return;
    }
    // The list is made before DeleteSeal and without this seal, so the loop below reaches only the
    // seals that remain.
    const auto others = [&] {
        auto seals = seals_of_document();
        std::erase(seals, this);
        return seals;
    }();
    m_host.DeleteSeal();
    if (sample)
        return;
    for (TextSealer* other : others)
        other->SetShow();
    m_ui.ShowInfoBox("签章移除成功!");
}

// Locking is open to everyone, while unlocking needs the owner check; a failed check leaves the
// seal locked and stores nothing.
void TextSealer::toggle_position_lock() {
    if (movable()) {
        SetMovable(false);
        store();
        return;
    }
    if (m_engine.CheckStoredOwner()) {
        SetMovable(true);
        store();
        m_ui.ShowInfoBox("解除签章位置锁定成功!");
    } else {
        m_ui.ShowInfoBox("解除签章位置锁定失败!");
    }
}

void TextSealer::change_display_size() {
    const auto size = m_ui.ask_display_size(m_display, m_picture.size());
    if (!size)
        return;
    m_display = *size;
    store();
}

// "Control", a space, the literal and "3" first loses the space, which puts the literal at index
// 7. Cutting at 7 + 14 leaves "3", which then gets the short prefix. A name that begins with the
// literal, or lacks it, is returned without that change.
std::string TextSealer::bookmark_name() {
    std::string name(platform::trimmed(m_host.display_name()));
    if (name.starts_with('\a'))
        name.erase(0, 1);
    std::erase(name, ' ');
    constexpr std::string_view kLiteral = "VEMOTextSealer";
    if (const size_t at = name.find(kLiteral); at != std::string::npos && at > 0)
        return "VEMO_" + name.substr(at + kLiteral.size());
    return name;
}

}  // namespace eseal
