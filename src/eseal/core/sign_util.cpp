// The engine's life, its login, and sealing.

#include "eseal/sign_util.h"

#include <algorithm>

#include "common/base64.h"
#include "eseal/debug_log.h"
#include "platform/key_tree.h"
#include "platform/text.h"

namespace eseal {
namespace {

constexpr std::string_view kSignKey = R"(software\VEMOSign)";
constexpr std::string_view kOptionsKey = R"(software\VEMO)";

/// Times the stages of a sealing for the debug log.
class Stopwatch {
public:
    explicit Stopwatch(const platform::Clock& clock) : m_clock(clock), m_start(clock.ticks()) {}

    /// "1.250000秒(1250)" since the last lap.
    std::string lap() {
        const std::chrono::milliseconds now = m_clock.ticks();
        // The exchange makes this moment the start of the next lap, so laps follow each other
        // without a gap.
        const int64_t elapsed = (now - std::exchange(m_start, now)).count();
        return platform::fixed_point(static_cast<double>(elapsed) / 1000, 6) + "秒(" + std::to_string(elapsed) + ")";
    }

private:
    const platform::Clock& m_clock;
    std::chrono::milliseconds m_start;
};

std::string why_unbound(const CSofLibrary& library) {
    const std::string path = library.path().native();
    // A library that was not found has no functions either, so this case must be told first.
    if (!library.loaded())
        return "加载动态库(" + path + ")失败,请确认该动态库是否存在!";
    return "动态库(" + path + ") 获取函数(" + library.missing_function() + ")地址失败! 请确认该动态库的版本!";
}

std::string wrong_pin_text(int tries_left) {
    return platform::formatted("密码输入有误，你还有%d次尝试机会！", tries_left);
}

}  // namespace

CSignUtil::CSignUtil(SealUi& ui, const platform::Clock& clock) : m_ui(ui), m_clock(clock) {}

CSignUtil::~CSignUtil() {
    // The window may still be open if no one closed it. The SealUi must therefore outlive this
    // object.
    CloseProgressDlg();
}

// Loads the signing library at its first use. If it cannot be bound, the user is told once, and
// later calls return the same unbound object without another box.
ZRQUtil& CSignUtil::library() {
    if (!m_library) {
        m_library = std::make_unique<ZRQUtil>();
        // The callback holds this object's address, so the object must stay where it is as long as
        // the library may ask for a PIN.
        m_library->set_pin_source([this](const PinRequest& request) { return ask_for_pin(request); });
        if (!m_library->library().bound())
            m_ui.show_box({BoxIcon::kError, why_unbound(m_library->library()), kLibraryErrorCaption});
    }
    return *m_library;
}

std::optional<SecretBytes> CSignUtil::ask_for_pin(const PinRequest& request) {
    // After a rejected PIN the user first reads how many tries are left, then gets the dialog
    // again. Cancelling it returns nothing, which declines the request.
    if (request.rejected)
        m_ui.ShowInfoBox(wrong_pin_text(request.tries_left));
    const auto credentials = m_ui.select_user({{request.user, m_container}}, m_container);
    return credentials ? std::optional(credentials->pin) : std::nullopt;
}

std::string CSignUtil::short_container() const {
    const size_t slash = m_container.find('/');
    // "abc/def" gives "abc". A name without a slash, or with the slash first, gives an empty text,
    // which SignData refuses.
    return slash == std::string::npos ? "" : m_container.substr(0, slash);
}

ByteView CSignUtil::kept_copy() const {
    // A copy over the limit is withheld whole, since a shortened one could no longer be taken
    // apart.
    return m_kept_copy.size() <= kMaxKeptCopySize ? ByteView(m_kept_copy) : ByteView();
}

void CSignUtil::set_kept_copy(ByteView bytes, int64_t length) {
    // A length that does not fit size_t, such as -1, counts as zero and clears the copy. Otherwise
    // the smallest of the length, the bytes given and the limit wins: 60 of 100 bytes keeps 60.
    const size_t wanted = checked_cast<size_t>(length).value_or(0);
    m_kept_copy = to_bytes(bytes.first(std::min({wanted, bytes.size(), kMaxKeptCopySize})));
}

void CSignUtil::CreateProgressDlg() {
    // An open window keeps its position and text.
    if (m_progress)
        return;
    m_progress = Progress{};
    m_ui.show_progress(0, {});
}

void CSignUtil::CloseProgressDlg() {
    // Emptying the state while testing it makes a second call harmless, as when the destructor
    // runs after Sign has closed the window.
    if (std::exchange(m_progress, std::nullopt))
        m_ui.close_progress();
}

void CSignUtil::SetProgress(int position, const std::string& text) {
    // The controls report for every paragraph or row; the window hears only of changes.
    if (!m_progress || (m_progress->position == position && m_progress->text == text))
        return;
    m_progress = Progress{position, text};
    m_ui.show_progress(position, text);
}

int CSignUtil::GetRegDword(std::string_view name) {
    // Without the first key the answer is -1, even if the second one holds the value. When both
    // hold it, the first wins.
    if (!platform::key_tree::exists(kSignKey))
        return -1;
    for (const std::string_view key : {kSignKey, kOptionsKey}) {
        if (const auto value = platform::key_tree::get_number(key, name))
            return static_cast<int>(*value);
    }
    return -1;
}

// Keeps a reason to be shown later and returns nullopt, so that a failing step can report and
// leave in one statement. Sign shows the reason after the progress window has closed.
std::nullopt_t CSignUtil::fail_untold(std::string reason) {
    SEAL_LOG(reason);
    m_untold_failure = std::move(reason);
    return std::nullopt;
}

void CSignUtil::ShowUntoldFailure() {
    // The text is emptied as it is shown, so it cannot appear twice.
    if (!m_untold_failure.empty())
        m_ui.ShowErrorBox(std::exchange(m_untold_failure, {}));
}

// Chooses the key container for the later signing. Returns 0 on success, otherwise kNoCertificate
// or kCancelled.
int CSignUtil::Login() {
    m_untold_failure.clear();
    const std::vector<KeyUser> users = library().users().value_or(std::vector<KeyUser>());
    if (users.empty()) {
        m_ui.ShowInfoBox("未发现有效证书,请检查当前是否插入有效证书！");
        return kNoCertificate;
    }

    // Only a stored 0 forces the dialog; a missing value does not compare equal to it.
    const bool force_dialog = platform::key_tree::get_number(kSignKey, "EnableSingleInputPass") == 0U;
    if (users.size() == 1 && !force_dialog) {
        // No PIN is asked for here. The library can still ask through the PIN source set in
        // library().
        m_container = users.front().container;
        return 0;
    }

    // Repeats until a login succeeds or the user cancels. The container chosen last stays in
    // m_container, so the next dialog gets it as its preselection.
    while (const auto credentials = m_ui.select_user(users, m_container)) {
        m_container = credentials->container;
        if (library().login(m_container, credentials->pin.view()))
            return 0;
        m_ui.ShowInfoBox(wrong_pin_text(library().pin_tries_left(m_container).value_or(0)));
    }
    return kCancelled;
}

int CSignUtil::Sign(std::string_view content, std::string_view display_content, std::string_view picture_data) {
    // Zero stands for no server time, in which case SignData uses the local clock.
    m_server_time = 0;
    m_untold_failure.clear();
    // The kept copy belongs to the signature text: both are replaced, or neither.
    Bytes earlier_copy = std::exchange(m_kept_copy, {});
    // Empty content fails before the progress window opens, yet takes the same way out, so the
    // earlier copy is put back.
    const int result = content.empty() ? -1 : seal_content(content, display_content, picture_data);
    if (result < 0)
        m_kept_copy = std::move(earlier_copy);
    // The window closes before the message, so the two are not on screen together.
    CloseProgressDlg();
    ShowUntoldFailure();
    return result;
}

int CSignUtil::seal_content(std::string_view content, std::string_view display_content, std::string_view picture_data) {
    const std::string reading = "正在读取印章图片...";
    CreateProgressDlg();
    SetProgress(5, "正在进行签章准备....");
    SetProgress(20, reading);
    Stopwatch stopwatch(m_clock);

    // A negative result ends the sealing here; the reason, if one was kept, is shown by Sign.
    if (const int result = load_picture_to_sign(picture_data); result < 0)
        return result;
    SEAL_LOG("读取图片耗时" + stopwatch.lap());
    SetProgress(50, reading);

    auto signature_text = SignData(content, display_content);
    if (!signature_text)
        return -1;
    // Replaced only when signing has succeeded, so a failed attempt leaves the earlier signature
    // text in place.
    m_signature_text = std::move(*signature_text);
    SEAL_LOG("StampCore签名总耗时" + stopwatch.lap());
    SetProgress(100, reading);
    return 1;
}

int CSignUtil::load_picture_to_sign(std::string_view picture_data) {
    // Picture data handed in takes the place of reading the seal from the container.
    if (picture_data.empty())
        return ReadSeal(m_container);
    Bytes picture = base64_decode_prefix(picture_data);
    if (picture.empty()) {
        fail_untold("印章图片数据有误！");
        return -1;
    }
    m_picture = std::move(picture);
    return 0;
}

std::optional<std::string> CSignUtil::SignData(std::string_view content, std::string_view display_content) {
    // Joins the block and takes it apart again before anything is signed. Display content holding
    // the separator, such as "a[`~]b", would come back as "a" and is refused, as is a picture that
    // does not survive the trip.
    const std::string stored = ContentBlock{std::string(display_content), m_picture}.joined();
    const auto read_back = ContentBlock::find_in(stored);
    if (!read_back || read_back->text != display_content)
        return fail_untold("印章图片或签章内容有误，无法签章！");

    const auto certificate = library().export_certificate(m_container);
    if (!certificate) {
        m_ui.ShowWarningBox("获取用户证书失败！");
        return std::nullopt;
    }
    const auto public_key = public_key_if_in_force(*certificate);
    // The warning has already been shown, so no reason is kept for a second box.
    if (!public_key)
        return std::nullopt;
    const std::string container = short_container();
    if (container.empty())
        return fail_untold("证书容器名称有误，无法签章！");

    SEAL_LOG("ZRQ签名开始（计时用）：");
    // The signature covers the content with the picture, while the text stores the display content
    // with the same picture. Verification therefore has to be given the content afresh, and
    // signed_block joins it to the stored picture.
    const auto signature = sign_with_key(ContentBlock{std::string(content), m_picture}.joined());
    if (!signature)
        return std::nullopt;
    SEAL_LOG("ZRQ签名结束（计时用）：");

    const SignatureText text{
        .signature = base64_encode(*signature),
        .public_key = platform::to_gbk(*public_key),
        .certificate = base64_encode(*certificate),
        .sign_time = std::to_string(m_server_time != 0 ? m_server_time : m_clock.now()),
        .container = platform::to_gbk(container),
        .content = stored,
    };
    return text.joined();
}

// Returns the public key only if the clock lies within the certificate's validity, both ends
// included: for 100 to 200, 99 and 201 are refused, 100 and 200 pass. Each refusal shows its own
// warning.
std::optional<std::string> CSignUtil::public_key_if_in_force(ByteView certificate) {
    const auto refuse = [&](const char* why) {
        m_ui.ShowWarningBox(why);
        return std::nullopt;
    };
    auto public_key = library().certificate_info(certificate, zrq::kCertPublicKey);
    if (!public_key)
        return refuse("获取证书公钥失败！");
    const auto start = library().certificate_time(certificate, zrq::kCertValidFrom);
    if (!start)
        return refuse("获取证书起始时间失败！");
    const auto end = library().certificate_time(certificate, zrq::kCertValidUntil);
    if (!end)
        return refuse("获取证书截止时间失败！");

    if (m_clock.now() < *start)
        return refuse("证书未启用！");
    if (m_clock.now() > *end)
        return refuse("证书已过期！");
    return public_key;
}

std::optional<Bytes> CSignUtil::sign_with_key(ByteView data) {
    auto signature = library().sign_data(m_container, data);
    // An empty signature counts as a failure, and last_error decides what the user is told.
    if (signature && !signature->empty())
        return signature;
    switch (library().last_error()) {
        case zrq::kNotLoggedIn: return std::nullopt;  // The user has declined to give the PIN.
        case zrq::kLocked: return fail_untold("密码错误次数过多，U-key已被锁定！");
        default: return fail_untold("签名失败，请检查U-key是否已插入！");
    }
}

}  // namespace eseal
