// The web-page seal: its properties, its sealing of forms and texts, and its verification and removal.

#include "eseal/page_sealer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/base64.h"
#include "common/settings_file.h"
#include "eseal/debug_log.h"
#include "eseal/form_content.h"
#include "eseal/progress_window.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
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
    const PixelSize size = m_picMgr.size();
    m_rcDisplay = {0, 0, size.width, size.height};
}

void PageSealer::raise(PageEvent event) const {
    if (m_events)
        m_events(event);
}

void PageSealer::SetPage(PageSnapshot page) {
    // The style is the control's to write: what the script reports is what it last applied.
    m_page = std::move(page);
    if (m_sAnchorElement.empty())
        return;
    // An element that is gone, or no longer alone with its name, stands at (0, 0): the seal goes to its offsets.
    const ElementRect anchor = GetElementRect(m_sAnchorElement);
    const std::pair target(m_nAnchorOffsetX + anchor.left, m_nAnchorOffsetY + anchor.top);
    if (target != GetCtrlPos())
        SetCtrlPos(target.first, target.second);
}

void PageSealer::Load(bool visible, bool editable, std::string signature) {
    m_bEditable = editable;
    // The seal is shown once it has been verified, but its owner is known at once: an empty engine would let anyone
    // remove or re-seal it.
    m_sSignature = std::move(signature);
    m_engine.set_signature_text(m_sSignature);
    m_bSigned = !m_sSignature.empty();
    SetVisible(visible);
}

const std::string& PageSealer::GetSignature() const {
    if (m_sSignature.empty())
        SEAL_LOG("CVEMOPageSealerCtrl::GetSignature!(error:签名值为空)!");
    return m_sSignature;
}

void PageSealer::PutSignature(std::string signature) {
    m_sSignature = std::move(signature);
    take_signature();
}

bool PageSealer::SetSignature(std::string signature) {
    m_sSignature = std::move(signature);
    if (m_sSignature.empty())
        return false;
    take_signature();
    return m_picMgr.GetState() == CPicMgr::kValid;
}

bool PageSealer::load_picture(bool valid, int mark_style) {
    ++m_picture_version;
    if (m_engine.picture().empty()) {
        // Without a picture of its own a seal must not go on looking valid.
        if (!valid)
            m_picMgr.MarkInvalid(mark_style);
        return false;
    }
    return m_picMgr.LoadPicture(m_engine.picture(), valid, mark_style);
}

void PageSealer::take_signature() {
    m_bVerifyPending = true;
    const bool changed = m_engine.signature_text() != m_sSignature;
    m_engine.set_signature_text(m_sSignature);
    m_bSigned = !m_sSignature.empty();
    const PixelSize old_size = m_picMgr.size();

    const auto block = ContentBlock::find_in(m_sSignature);
    m_engine.set_picture(block ? block->picture : Bytes());
    const bool form_seal = block && !block->text.empty() && !ParseDisplayText(block->text).form_name.empty();
    if (form_seal) {
        // Shown by the verification that follows the next drawing; until then another signature is not valid.
        if (changed && m_picMgr.GetState() == CPicMgr::kValid)
            load_picture(false, CPicMgr::kBar);
        return;
    }
    if (m_picMgr.NeedsReload(false))
        load_picture(false, CPicMgr::kBar);
    m_nVerifyResult = 0;
    recentre(old_size, m_picMgr.size());
}

bool PageSealer::SetProtectForm(const std::string& form, const std::string& fields) {
    if (!FormHasFields(m_page, form, fields))
        return false;
    m_sFormName = form;
    m_sFieldList = fields;
    return true;
}

std::string PageSealer::position_seal_text(std::string_view form_text) const {
    return FormSealText{m_sFormName, m_sFieldList, std::string(form_text), m_page.style.left, m_page.style.top}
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
    const std::string form_text = BuildFormContent(m_page, form, m_sFieldList);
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
    const auto [x, y] = GetCtrlPos();
    m_bBusy = true;
    const int sealed = m_engine.Sign(position_seal_text(form_text), position_seal_text(""));
    m_bBusy = false;
    if (sealed != 1)
        return false;

    m_sSignature = m_engine.signature_text();
    load_picture(true, CPicMgr::kBar);
    const PixelSize size = m_picMgr.size();
    SetDisplayRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(size.width),
                   static_cast<int16_t>(size.height));
    m_bSigned = true;
    m_nVerifyResult = 1;
    if (!silent)
        m_ui.ShowInfoBox("签章成功!");
    SEAL_LOG("SignFormFields success!");
    m_sFormName = form;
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
        m_sFormName.clear();
        m_bBusy = true;
        SEAL_LOG("Sign Begin Signing!");
        const int sealed = m_engine.Sign(data, "");
        SEAL_LOG("Sign End Sign!");
        m_bBusy = false;
        if (sealed == 1) {
            m_engine.ReportSealing(m_sSignLogMemo);
            SEAL_LOG("Sign success!");
            result = m_engine.signature_text();
            m_sSignature = result;
            const PixelSize old_size = m_picMgr.size();
            load_picture(true, CPicMgr::kBar);
            recentre(old_size, m_picMgr.size());
            m_bSigned = true;
        }
    }
    SEAL_LOG("完成签章（计时用）：");
    return result;
}

int PageSealer::VerifyFormFields() {
    if (m_sSignature.empty())
        return 0;
    const auto found = separators(m_sSignature, 2);
    if (found.size() == 2 && found[1] - found[0] == kSeparatorSize)
        return 0;
    const std::string display_text = m_engine.ParseContentBlock(m_sSignature);
    if (display_text.empty())
        return 0;

    const StoredForm stored = ParseDisplayText(display_text);
    m_sFormName = stored.form_name;
    m_sFieldList = stored.field_list;
    if (stored.position)
        m_ptSignPos = stored.position;

    // A stored seal never carries the values, and no seal is made over an empty form text: either means that this
    // one was not made here, and it fails without a look at the engine.
    bool valid = false;
    const std::string form_text =
        stored.form_text.empty() ? BuildFormContent(m_page, m_sFormName, m_sFieldList) : std::string();
    if (!form_text.empty()) {
        const auto [x, y] = m_ptSignPos.value_or(std::pair(-1, -1));
        const std::string signed_text = FormSealText{m_sFormName, m_sFieldList, form_text, x, y}.joined();
        SEAL_LOG("开始验证m_sign.VerifyData... ");
        valid = m_engine.VerifyData(signed_text, m_sSignature, true);
        SEAL_LOG("验证结束m_sign.VerifyData... ");
    }
    // Another signer's seal has another picture, whatever the outcome.
    if (m_picMgr.NeedsReload(valid) || m_engine.picture() != m_picMgr.picture_file())
        load_picture(valid, CPicMgr::kBar);
    m_nVerifyResult = valid ? 1 : 0;
    place_at_seal_position();
    return m_nVerifyResult;
}

int PageSealer::Verify(const std::string& data, const std::string& signature) {
    if (data.empty() || signature.empty())
        return 0;
    m_sFormName.clear();
    m_sFieldList.clear();
    m_sSignature = signature;
    m_engine.set_signature_text(signature);
    m_bSigned = true;
    SEAL_LOG("Verifying!");
    const bool valid = m_engine.VerifyData(data, signature, true);
    const int result = valid ? 1 : 0;
    const PixelSize old_size = m_picMgr.size();
    if (!m_picMgr.NeedsReload(valid) && m_engine.picture() == m_picMgr.picture_file())
        return result;
    const int mark = m_nDrawMode >= kLowestMark && m_nDrawMode <= kHighestMark ? m_nDrawMode : CPicMgr::kBar;
    load_picture(valid, mark);
    if (m_picMgr.size() != old_size)
        recentre(old_size, m_szDefault.value_or(m_picMgr.size()));
    return result;
}

void PageSealer::OnDraw() {
    // Once the document is ready its forms can be read; a place of (0, 0) is a place like any other.
    if (!m_bVerifyPending || !m_page.ready)
        return;
    m_bVerifyPending = false;
    VerifyFormFields();
    place_at_seal_position();
}

void PageSealer::OnVerifyTimer() {
    if (!m_bBusy)
        VerifyFormFields();
}

void PageSealer::ShowLastVerifyResult() {
    switch (m_picMgr.GetState()) {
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
    m_bBusy = true;
    const bool owner = m_engine.CheckStoredOwner();
    m_bBusy = false;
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
    m_sSignature.clear();
    m_engine.set_signature_text({});
    m_bSigned = false;
    const PixelSize old_size = m_picMgr.size();
    m_picMgr = CPicMgr();
    ++m_picture_version;
    recentre(old_size, m_picMgr.size());
    m_sAnchorElement.clear();
    m_nAnchorOffsetX = m_nAnchorOffsetY = 0;
    m_nVerifyResult = 0;
    m_ptSignPos.reset();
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

namespace {

/// The largest file that a page may have read: its Base64 must still fit in an answer of the bridge.
constexpr off_t kLargestPageFile = 32 << 20;

bool lies_in(const platform::Path& path, const platform::Path& folder) {
    std::error_code error;
    const platform::Path real = folder.empty() ? folder : std::filesystem::weakly_canonical(folder, error);
    if (error || real.empty())
        return false;
    const auto [end, _] = std::mismatch(real.begin(), real.end(), path.begin(), path.end());
    return end == real.end();
}

/// Whether a web page may have the file read: one of the user's documents, for a form to carry. That is a regular
/// file of the user's own in the home folder, in no hidden folder and hidden itself neither, in a folder that only the
/// user may change, and in none of the suite's folders: not its settings, data, state or temporary files, nor a key.
/// Anything else a page names (the host's TLS key, a key folder, the shell's history, another user's file) is refused
/// as a file that is not there. The path is judged by where it really leads: that real path, or nothing. (A file of
/// several names is refused when it is opened: a hard link may give a key a name in plain sight.)
std::optional<platform::Path> readable_for_page(const platform::Path& named) {
    std::error_code error;
    const platform::Path path = std::filesystem::canonical(named, error);
    const platform::Path home = std::filesystem::canonical(platform::home_folder(), error);
    if (error || path.empty() || home.empty() || path == home || !lies_in(path, home) ||
        !platform::is_users_own_folder(path.parent_path()))
        return std::nullopt;
    for (const platform::Path& name : path.lexically_relative(home))
        if (name.native().starts_with('.'))
            return std::nullopt;
    std::vector<platform::Path> suite = key_folder_places();
    suite.insert(suite.end(), {platform::config_folder().parent_path(), platform::data_home(), platform::state_home(),
                               platform::temp_folder(), platform::runtime_folder()});
    if (std::ranges::any_of(suite, [&](const platform::Path& folder) { return lies_in(path, folder); }))
        return std::nullopt;
    return path;
}

}  // namespace

std::string PageSealer::Base64Encode(const std::string& path) {
    const auto file = readable_for_page(platform::Path(platform::native_path(path)));
    if (!file)
        return {};
    const platform::Descriptor opened(open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!opened || fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
        status.st_nlink != 1 || status.st_size > kLargestPageFile)
        return {};
    Bytes bytes(static_cast<size_t>(status.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read_now = TEMP_FAILURE_RETRY(read(opened.get(), bytes.data() + got, bytes.size() - got));
        if (read_now <= 0)
            return {};
        got += static_cast<size_t>(read_now);
    }
    return base64_encode(bytes);
}

}  // namespace eseal
