// The web-page seal: its properties, its sealing of forms and texts, and its verification and removal.

#include "eseal/page_sealer.h"

#include "common/base64.h"
#include "eseal/debug_log.h"
#include "eseal/form_content.h"
#include "eseal/progress_window.h"
#include "platform/text.h"

namespace eseal {
namespace {

constexpr char kSeparator[] = "[`~]";
constexpr size_t kSeparatorSize = sizeof(kSeparator) - 1;
constexpr char kPreparing[] = "正在进行签章准备....";
constexpr char kRemoved[] = "签章撤消成功!";
constexpr int kLowestMark = 1;
constexpr int kHighestMark = 4;

/// Where the separators of a signature text start, at most `count` of them.
std::vector<size_t> separators(std::string_view text, size_t count) {
    std::vector<size_t> found;
    for (size_t from = 0; found.size() < count;) {
        const size_t at = platform::find_in_gbk(text, kSeparator, from);
        if (at == std::string_view::npos)
            break;
        found.push_back(at);
        from = at + 1;
    }
    return found;
}

}  // namespace

PageSealer::PageSealer(SealUi& ui, EventSink events) : m_ui(ui), m_events(std::move(events)), m_engine(ui) {
    const PixelSize size = m_picture.size();
    m_display = {0, 0, size.width, size.height};
}

void PageSealer::raise(PageEvent event) const {
    if (m_events)
        m_events(event);
}

void PageSealer::SetPage(PageSnapshot page) {
    // The style is the control's to write: what the script reports is what it last applied.
    m_page = std::move(page);
    if (m_anchor.empty())
        return;
    const auto found = m_page.rects.find(m_anchor);
    if (found == m_page.rects.end())
        return;
    const int x = m_anchor_x + found->second.left;
    const int y = m_anchor_y + found->second.top;
    if (x != m_page.style.left || y != m_page.style.top)
        SetCtrlPos(x, y);
}

void PageSealer::Load(bool visible, bool editable, std::string signature) {
    m_editable = editable;
    // The seal is shown once it has been verified, but its owner is known at once: an empty engine would let anyone
    // remove or re-seal it.
    m_signature = std::move(signature);
    m_engine.set_signature_text(m_signature);
    m_signed = !m_signature.empty();
    SetVisible(visible);
}

const std::string& PageSealer::GetSignature() const {
    if (m_signature.empty())
        SEAL_LOG("CVEMOPageSealerCtrl::GetSignature!(error:签名值为空)!");
    return m_signature;
}

void PageSealer::PutSignature(std::string signature) {
    m_signature = std::move(signature);
    take_signature();
}

bool PageSealer::SetSignature(std::string signature) {
    m_signature = std::move(signature);
    if (m_signature.empty())
        return false;
    take_signature();
    return m_picture.GetState() == CPicMgr::kValid;
}

bool PageSealer::load_picture(bool valid, int mark_style) {
    ++m_picture_version;
    if (m_engine.picture().empty()) {
        // Without a picture of its own a seal must not go on looking valid.
        if (!valid)
            m_picture.MarkInvalid(mark_style);
        return false;
    }
    return m_picture.LoadPicture(m_engine.picture(), valid, mark_style);
}

void PageSealer::take_signature() {
    m_verify_pending = true;
    const bool changed = m_engine.signature_text() != m_signature;
    m_engine.set_signature_text(m_signature);
    m_signed = !m_signature.empty();
    const PixelSize old_size = m_picture.size();

    const auto block = ContentBlock::find_in(m_signature);
    m_engine.set_picture(block ? block->picture : Bytes());
    const bool form_seal = block && !block->text.empty() && !ParseDisplayText(block->text).form_name.empty();
    if (form_seal) {
        // Shown by the verification that follows the next drawing; until then another signature is not valid.
        if (changed && m_picture.GetState() == CPicMgr::kValid)
            load_picture(false, CPicMgr::kBar);
        return;
    }
    if (m_picture.NeedsReload(false))
        load_picture(false, CPicMgr::kBar);
    m_verify_result = 0;
    recentre(old_size, m_picture.size());
}

bool PageSealer::SetProtectForm(const std::string& form, const std::string& fields) {
    if (!FormHasFields(m_page, form, fields))
        return false;
    m_form_name = form;
    m_field_list = fields;
    return true;
}

std::string PageSealer::position_seal_text(std::string_view form_text) const {
    return FormSealText{m_form_name, m_field_list, std::string(form_text), m_page.style.left, m_page.style.top}
        .joined();
}

bool PageSealer::SignFormFields(const std::string& form, const std::string& fields, bool silent) {
    // A list that the form does not have is refused also in silence: sealing the one before instead would cover
    // other fields than the page asked for.
    if (!SetProtectForm(form, fields)) {
        if (!silent)
            m_ui.ShowErrorBox("form名称不存在或form中的元素不存在!");
        return false;
    }
    const std::string form_text = BuildFormContent(m_page, form, m_field_list);
    if (form_text.empty()) {
        if (!silent)
            m_ui.ShowErrorBox("不能对空数据进行签名!");
        return false;
    }

    ProgressWindow progress(m_engine);
    m_engine.SetProgress(0, kPreparing);
    if (m_engine.Login() != 0 || m_engine.CheckOwner() < 0) {
        m_engine.ShowUntoldFailure();
        return false;
    }
    const int x = m_page.style.left;
    const int y = m_page.style.top;
    m_busy = true;
    const int sealed = m_engine.Sign(position_seal_text(form_text), position_seal_text(""));
    m_busy = false;
    if (sealed != 1)
        return false;

    m_signature = m_engine.signature_text();
    load_picture(true, CPicMgr::kBar);
    const PixelSize size = m_picture.size();
    SetDisplayRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(size.width),
                   static_cast<int16_t>(size.height));
    m_signed = true;
    m_verify_result = 1;
    if (!silent)
        m_ui.ShowInfoBox("签章成功!");
    SEAL_LOG("SignFormFields success!");
    m_form_name = form;
    return true;
}

std::string PageSealer::Sign(const std::string& data) {
    if (data.empty()) {
        m_ui.ShowErrorBox("不能对空数据签章!");
        return {};
    }
    SEAL_LOG("开始签章（计时用）：");
    std::string result;
    {
        ProgressWindow progress(m_engine);
        m_engine.SetProgress(0, kPreparing);
        if (m_engine.Login() != 0 || m_engine.CheckOwner() < 0) {
            m_engine.ShowUntoldFailure();
            return {};
        }
        m_form_name.clear();
        m_busy = true;
        SEAL_LOG("Sign Begin Signing!");
        const int sealed = m_engine.Sign(data, "");
        SEAL_LOG("Sign End Sign!");
        m_busy = false;
        if (sealed == 1) {
            m_engine.ReportSealing(m_sign_log_memo);
            SEAL_LOG("Sign success!");
            result = m_engine.signature_text();
            m_signature = result;
            const PixelSize old_size = m_picture.size();
            load_picture(true, CPicMgr::kBar);
            recentre(old_size, m_picture.size());
            m_signed = true;
        }
    }
    SEAL_LOG("完成签章（计时用）：");
    return result;
}

int PageSealer::VerifyFormFields() {
    if (m_signature.empty())
        return 0;
    const auto found = separators(m_signature, 2);
    if (found.size() == 2 && found[1] - found[0] == kSeparatorSize)
        return 0;
    const std::string display_text = m_engine.ParseContentBlock(m_signature);
    if (display_text.empty())
        return 0;

    const StoredForm stored = ParseDisplayText(display_text);
    m_form_name = stored.form_name;
    m_field_list = stored.field_list;
    if (stored.position)
        m_sign_position = stored.position;

    // A stored seal never carries the values, and no seal is made over an empty form text: either means that this
    // one was not made here, and it fails without a look at the engine.
    bool valid = false;
    const std::string form_text =
        stored.form_text.empty() ? BuildFormContent(m_page, m_form_name, m_field_list) : std::string();
    if (!form_text.empty()) {
        const auto [x, y] = m_sign_position.value_or(std::pair(-1, -1));
        const std::string signed_text = FormSealText{m_form_name, m_field_list, form_text, x, y}.joined();
        SEAL_LOG("开始验证m_sign.VerifyData... ");
        valid = m_engine.VerifyData(signed_text, m_signature, true);
        SEAL_LOG("验证结束m_sign.VerifyData... ");
    }
    // Another signer's seal has another picture, whatever the outcome.
    if (m_picture.NeedsReload(valid) || m_engine.picture() != m_picture.picture_file())
        load_picture(valid, CPicMgr::kBar);
    m_verify_result = valid ? 1 : 0;
    place_at_seal_position();
    return m_verify_result;
}

int PageSealer::Verify(const std::string& data, const std::string& signature) {
    if (data.empty() || signature.empty())
        return 0;
    m_form_name.clear();
    m_field_list.clear();
    m_signature = signature;
    m_engine.set_signature_text(signature);
    m_signed = true;
    SEAL_LOG("Verifying!");
    const bool valid = m_engine.VerifyData(data, signature, true);
    const int result = valid ? 1 : 0;
    const PixelSize old_size = m_picture.size();
    if (!m_picture.NeedsReload(valid) && m_engine.picture() == m_picture.picture_file())
        return result;
    const int mark = m_draw_mode >= kLowestMark && m_draw_mode <= kHighestMark ? m_draw_mode : CPicMgr::kBar;
    load_picture(valid, mark);
    if (m_picture.size() != old_size)
        recentre(old_size, m_default_size.value_or(m_picture.size()));
    return result;
}

void PageSealer::OnDraw() {
    // Once the document is ready its forms can be read; a place of (0, 0) is a place like any other.
    if (!m_verify_pending || !m_page.ready)
        return;
    m_verify_pending = false;
    VerifyFormFields();
    place_at_seal_position();
}

void PageSealer::OnVerifyTimer() {
    if (!m_busy)
        VerifyFormFields();
}

void PageSealer::ShowLastVerifyResult() {
    switch (m_picture.GetState()) {
        case CPicMgr::kInvalid:
            m_ui.ShowErrorBox("签章用户：" + m_engine.GetSignerName() + "\r\n\r\n签章验证失败，数据已被修改!");
            break;
        case CPicMgr::kValid:
            m_ui.ShowInfoBox("签章用户：" + m_engine.GetSignerName() + "\r\n签章时间：" + m_engine.GetSignTimeText() +
                             "\r\n\r\n签章验证成功，数据有效!");
            break;
        case CPicMgr::kSample: break;
    }
}

bool PageSealer::remove(bool info_box, bool alert) {
    m_busy = true;
    const bool owner = m_engine.CheckStoredOwner();
    m_busy = false;
    if (!owner) {
        m_engine.ShowUntoldFailure();
        return false;
    }
    reset_seal();
    raise(PageEvent::kOnSignRemoved);
    if (info_box)
        m_ui.ShowInfoBox(kRemoved);
    else if (alert)
        m_ui.show_box({BoxIcon::kInformation, "签章撤消成功"});
    return true;
}

void PageSealer::reset_seal() {
    m_signature.clear();
    m_engine.set_signature_text({});
    m_signed = false;
    const PixelSize old_size = m_picture.size();
    m_picture = CPicMgr();
    ++m_picture_version;
    recentre(old_size, m_picture.size());
    m_anchor.clear();
    m_anchor_x = m_anchor_y = 0;
    m_verify_result = 0;
    m_sign_position.reset();
}

void PageSealer::SetWebServiceURL(const std::string& url) {
    if (!url.empty())
        m_engine.set_service_url(url);
}

std::string PageSealer::GetSignTime() const {
    if (m_engine.signature_text().empty())
        return {};
    std::string time = m_engine.GetSignTimeText();
    std::erase(time, ' ');
    return time;
}

std::string PageSealer::GetESealFromSignature(std::string_view signature) {
    const auto found = separators(signature, 3);
    if (found.size() < 3)
        return {};
    const size_t start = found[1] + kSeparatorSize;
    return std::string(signature.substr(start, found[2] > start ? found[2] - start : 0));
}

std::string PageSealer::Base64Encode(const std::string& path) {
    const auto bytes = platform::read_file(platform::Path(platform::native_path(path)));
    return bytes ? base64_encode(*bytes) : std::string();
}

}  // namespace eseal
