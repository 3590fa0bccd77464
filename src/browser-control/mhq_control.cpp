/*
 * Collects a signing request from a page's calls: the setters write into m_param, which holds the
 * request until a reset. They call settle() first, so that a reset asked for by an earlier
 * signing's watch happens before the new value goes in; done later it would wipe that value.
 * Setters that can refuse their input log the reason and return a number for the page, while the
 * others convert or normalise and store. JSON texts are handed to the parsers of parameter_text.h,
 * whose detailed codes are reduced here to one number for each setter.
 */
#include "mhq_control.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/log.h"
#include "common/sign_result.h"
#include "control_codes.h"
#include "parameter_text.h"
#include "platform/folders.h"
#include "platform/text.h"

using namespace mhq_code;

namespace {

/// The longest time-out in seconds whose milliseconds fit the watch's 32 bits.
constexpr int32_t kLongestTimeout = std::numeric_limits<int32_t>::max() / 1000;

// Only 1 switches on: 2 and -1 give 0. The setters that test for "not 0" instead take both as yes.
int flag(int32_t value) {
    return value == 1 ? 1 : 0;
}

bool is_set(int value) {
    return value != kUnset;
}

// Plain page texts are converted before they enter the record; the setters that take JSON pass
// their text on as it came.
std::string utf8(const std::string& gbk) {
    return platform::from_gbk(gbk);
}

// Stands in the log for texts that may hold personal data: 12 bytes of JSON are logged as "<12
// bytes>".
std::string lengths(const std::string& text) {
    return "<" + std::to_string(text.size()) + " bytes>";
}

/// The configured watch time-out, read again for every start as installers change it.

bool is_folder(const platform::Path& path) {
    struct stat status {};
    // stat follows links, so a link to a folder counts as a folder here.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

MhqControl::MhqControl(const AppConfig& config, std::function<void(int32_t)> find_result)
    : m_config(config), m_find_result(std::move(find_result)) {}

// The watch ends first, so that it no longer runs when the claim is given up. Giving up marks a
// DocID still waited for as orphaned, so that a late result goes to no other instance by mistake.
MhqControl::~MhqControl() {
    m_watch.reset();
    result_claim::give_up(m_owner);
}

void MhqControl::settle() {
    // Reads and clears the wish in one step, so a wish raised at the same moment is either handled
    // now or kept for the next call. m_param has no lock, which is why the reset is carried out
    // here.
    if (m_reset_wanted.exchange(false))
        reset_parameters();
}

// Members outside the record, such as the time-out, keep their values.
void MhqControl::reset_parameters() {
    m_param.reset();
    m_sent_copy = {};
}

// A page that never set this gets yes; any set value other than 1 means no.
bool MhqControl::asks_client_sign() const {
    return m_param.ClientSign == 1 || !is_set(m_param.ClientSign);
}

bool MhqControl::control_finds() const {
    return m_param.GetResult == 1 || !is_set(m_param.GetResult);
}

platform::Path MhqControl::result_file() const {
    return result_file_path(m_config.CachePath);
}

// ---- parameters, one by one

int32_t MhqControl::set_doc_id(const std::string& id) {
    settle();
    // A refused id leaves the earlier DocID in place.
    if (id.empty()) {
        QZ_LOG(kError) << "input doc id is empty";
        return kDocIdEmpty;
    }
    m_param.DocID = utf8(id);
    return kOk;
}

int32_t MhqControl::set_signer_name(const std::optional<std::string>& name) {
    settle();
    // Only a missing name is refused; an empty one is accepted and stored.
    if (!name) {
        QZ_LOG(kError) << "input signer name is null";
        return kSignerNameMissing;
    }
    m_param.DefaultSigSetting.Name = utf8(*name);
    return kOk;
}

void MhqControl::need_submit_doc(int32_t submit) {
    settle();
    m_param.SubmitDoc = flag(submit);
}

void MhqControl::need_client_sign(int32_t sign) {
    settle();
    m_param.ClientSign = flag(sign);
}

void MhqControl::need_sign_image(int32_t need) {
    settle();
    m_param.GetSignImage = flag(need);
}

void MhqControl::set_scroll_range(int32_t range) {
    settle();
    m_param.ScrollRange = range;
}

void MhqControl::pop_and_close(int32_t state) {
    settle();
    m_param.PopAndClose = state;
}

void MhqControl::set_sig_alpha(int32_t alpha) {
    settle();
    m_param.DefaultSigSetting.SigAlpha = alpha;
}

void MhqControl::set_open_pos(int32_t extended_screen) {
    settle();
    m_param.MHQOpenPos = flag(extended_screen);
}

void MhqControl::set_pen_attribute(const std::string& color, int32_t width) {
    settle();
    // "INT_MIN" has the capture side use its configured colour.
    m_param.DefaultSigSetting.PenAttr = {color.empty() ? "INT_MIN" : utf8(color), width};
}

int32_t MhqControl::set_sign_pos(const std::string& json) {
    settle();
    // An empty text is refused, but JSON without content, such as "{}", is accepted and changes
    // nothing. Positions read before a failure stay in the record.
    if (parse_sig_pos_text(m_param, json) != 0) {
        QZ_LOG(kError) << "parse json sig pos failed";
        return kSignPositionUnreadable;
    }
    return kOk;
}

void MhqControl::set_id_card(int32_t type, const std::string& number) {
    settle();
    m_param.DefaultSigSetting.IDCard = {type, utf8(number)};
}

int32_t MhqControl::set_input_pdf(const std::string& base64, int32_t is_name) {
    settle();
    // Depending on is_name, the decoded bytes are either the path of a file or the document
    // itself.
    const Bytes decoded = base64_decode(base64);
    std::string file;
    // A document sent before is no longer the one to be signed.
    m_sent_copy = {};
    if (is_name != 0) {
        file = platform::native_path(as_text(decoded));
    } else if (!decoded.empty()) {
        // A fresh name, created here and now: a name that is only reserved could meet an older file.
        file = platform::create_unique_file(platform::temp_folder(), kSentPdfPrefix, ".pdf", decoded)
                   .value_or(platform::Path())
                   .native();
        // Only a file written here is owned, and so goes with the next document or reset. A file
        // that the page named is never put into m_sent_copy.
        if (!file.empty())
            m_sent_copy = platform::ScopedPath(file);
    }
    // Stored before the check, so that after a failure the record has no document instead of the
    // previous one.
    m_param.InPDF = {file, 1};
    if (file.empty()) {
        QZ_LOG(kError) << "empty input pdf content or name";
        return kNoInputPdf;
    }
    return kOk;
}

void MhqControl::set_who_find_result(int32_t control_finds) {
    settle();
    // Unlike flag(), any value except 0 counts as yes, so 2 gives 1.
    m_param.GetResult = control_finds != 0 ? 1 : 0;
}

void MhqControl::set_out_pdf_type(int32_t is_name) {
    settle();
    m_param.OutPDF = is_name != 0 ? 1 : 0;
}

void MhqControl::need_delete_signed_pdf(int32_t state) {
    settle();
    m_param.IsDelete = state != 0 ? "true" : "false";
}

void MhqControl::send_pdf_email(const std::string& address) {
    settle();
    m_param.Server.EMail = utf8(address);
}

void MhqControl::sync_signed_pdf(int32_t state) {
    settle();
    m_param.Server.IsSync = state != 0 ? "true" : "false";
}

int32_t MhqControl::sign_pdf_on_server(const std::string& template_id) {
    settle();
    // A refusal leaves an earlier server signature request as it was.
    if (template_id.empty()) {
        QZ_LOG(kError) << "input sigTid is empty";
        return kTemplateIdEmpty;
    }
    m_param.Server.ServerSig = {"true", utf8(template_id)};
    QZ_LOG(kInfo) << "server json= " << platform::from_gbk(server_to_string(m_param.Server));
    return kOk;
}

void MhqControl::need_sign_pdf_image(int32_t need) {
    settle();
    QZ_LOG(kInfo) << "input need sign pdf image=" << need;
    m_param.GetPDFImage = need;
}

int32_t MhqControl::set_timeout(int32_t seconds) {
    settle();
    QZ_LOG(kInfo) << "input timeout= " << seconds;
    if (seconds <= 0) {
        // A refused value also drops the time-out set before.
        m_timeout_ms = 0;
        QZ_LOG(kError) << "input timeout fail";
        return kTimeoutNotPositive;
    }
    // Cut before multiplying, as the product would otherwise overflow: 3000000 seconds become
    // 2147483, which gives 2147483000 ms.
    m_timeout_ms = std::min(seconds, kLongestTimeout) * 1000;
    QZ_LOG(kInfo) << "set_timeout m_nTimeOutSecond= " << m_timeout_ms;
    return kOk;
}

void MhqControl::set_extend_screen_location(int32_t left, int32_t top) {
    settle();
    QZ_LOG(kInfo) << "input extend screen location,left=" << left << ",top=" << top;
    m_param.ExtScrLocation = {left, top};
}

int32_t MhqControl::set_sign_dlg_location(int32_t left, int32_t top, int32_t width) {
    settle();
    QZ_LOG(kInfo) << "input sig dlg location,left=" << left << ",top=" << top << ",w=" << width;
    // Only the width is checked; left and top may be negative.
    if (width <= 0) {
        QZ_LOG(kError) << "input sig dlg width fail";
        return kDialogWidthNotPositive;
    }
    m_param.DefaultSigSetting.SignDlgLocation = {left, top, width};
    return kOk;
}

int32_t MhqControl::set_out_file_path(const std::string& path, const std::string& base_name) {
    settle();
    const std::string folder = platform::native_path(path);
    const std::string name = platform::native_path(base_name);
    QZ_LOG(kInfo) << "input out file path,path=" << folder << ",name=" << name;
    // The base name becomes part of file names in that folder, so it may not lead out of it.
    if (folder.empty() || name.empty() || !platform::is_one_path_component(name)) {
        QZ_LOG(kError) << "input out file path fail";
        return kOutputPlaceEmpty;
    }
    // The length check turns away the root folder "/", which would pass as an existing folder.
    if (folder.size() < 2 || !is_folder(folder)) {
        QZ_LOG(kError) << "out file path no exist";
        return kOutputFolderMissing;
    }
    // The page gets the same number as for a missing folder; only the log tells the two apart.
    if (!platform::is_users_own_folder(folder)) {
        QZ_LOG(kError) << "out file path may be changed by other users: " << folder;
        return kOutputFolderMissing;
    }
    m_param.OutFilePath = {folder, name};
    return kOk;
}

int32_t MhqControl::set_multi_sign(const std::string& json) {
    settle();
    QZ_LOG(kInfo) << "input multi sig data= " << lengths(json);
    if (json.empty()) {
        QZ_LOG(kError) << "input multi sig data is empty";
        return kMultiSignEmpty;
    }
    // Emptied before parsing, so the settings of an earlier call are gone even when the new text
    // cannot be read.
    m_param.SigSettings.clear();
    if (parse_multi_sig_text(m_param, json) != 0) {
        QZ_LOG(kError) << "parse multi sig data fail";
        return kMultiSignUnreadable;
    }
    // Set only after the whole text was accepted.
    m_multi_sign = true;
    return kOk;
}

int32_t MhqControl::set_external_media(const std::string& json) {
    settle();
    QZ_LOG(kInfo) << "input external media = " << lengths(json);
    if (json.empty()) {
        QZ_LOG(kError) << "input external media data is empty";
        return kExternalMediaEmpty;
    }
    // The parser has separate codes for empty and unreadable text; here every failure becomes the
    // one number, as empty text was answered above.
    if (parse_external_media_text(m_param, json) != 0) {
        QZ_LOG(kError) << "parse external media fail";
        return kExternalMediaUnreadable;
    }
    return kOk;
}
