/*
 * Carries one signature field through signing, from the choice of algorithm to the handover of the
 * signed file. Preparation must succeed first: it creates the engine, captures the image and, for
 * handwriting, takes the photos and scales a preview. Those results stay in the object until the
 * user's chosen place arrives and the document is signed. A success is then recorded, submitted if
 * asked for, exported as images and passed to the frame. A failed signing is translated into a
 * message for the user and a result for the caller.
 */
#include "signing_run.h"

#include <algorithm>

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/profiler.h"
#include "library_calls.h"
#include "pdfengine/pdf_engine.h"
#include "signing/page_export.h"
#include "signing/sign_codes.h"
#include "submission/safe_transfer.h"

namespace {

// Ties an internal code to the result handed to the caller and the message shown to the user.
struct Failure {
    uint32_t code;
    const char* result;
    const char* message;
};

// Codes of this program and of the engine share one table, as `signPDF` returns either kind. Two
// of them give the same result, kCertificateRequestFailed, but different messages.
constexpr Failure kFailures[] = {
    {sign_code::kCertificateNotYetValid, result_code::kCertificateNotYetValid, "证书尚未生效，无法签名！"},
    {sign_code::kCertificateExpired, result_code::kCertificateExpired, "证书已过期，无法签名！"},
    {sign_code::kCertificateRequestFailed, result_code::kCertificateRequestFailed,
     "请求证书过程中存在其他问题，无法签名！"},
    {ql::kCertificateNotValid, result_code::kCertificateInvalid, "证书无效，无法签名！"},
    {ql::kServerUnreachable, result_code::kCertificateRequestFailed, "无法获取证书，可能与墨痕签服务器连接有问题！"},
};
// Stands for every code that the table lacks. Its own code is never compared.
constexpr Failure kOtherFailure{0, result_code::kOtherFailure, "签名失败，详细错误信息请参考日志！"};

// All or nothing: one element that does not parse discards the whole list. An empty "Media" array
// is valid and gives an empty list, which differs from nullopt.
std::optional<std::vector<ResultMedia>> parse_photos(const std::string& photo_array) {
    const auto parsed = json::read(photo_array);
    if (!parsed || !json::member(*parsed, "Media").isArray()) {
        QZ_LOG(kError) << "parse photo array fail";
        return std::nullopt;
    }
    std::vector<ResultMedia> photos;
    for (const Json::Value& value : json::member(*parsed, "Media")) {
        MediaElement photo;
        if (!photo.parse(value, false)) {
            QZ_LOG(kError) << "parse photo json array failed!";
            return std::nullopt;
        }
        // Numbers start at 1: the size is taken before the photo is added, so the first gets 0 +
        // 1.
        photos.push_back({static_cast<int>(photos.size()) + 1, photo.IsName, photo.Type, photo.SubType,
                          base64_decode(photo.Content)});
    }
    return photos;
}

}  // namespace

SigningRun::SigningRun(VViewPdfCtx& view, int field_index, bool handwritten)
    : m_view(view),
      m_field(field_index),
      m_handwritten(handwritten),
      m_workflow(view.frame()),
      m_stamp(view.config()) {}

// False means that the run must not go on to `pro_sign_image`. The engine has to exist before the
// device is checked, and the device has to answer before the capture starts.
bool SigningRun::prepare_signing() {
    const std::optional<SIG_ALG> algorithm = chosen_algorithm();
    if (!algorithm) {
        warn(m_handwritten ? "配置的手写签名算法错误，无法进行手写签名！"
                           : "配置的Ukey签名算法错误，无法进行UKey签名！");
        return false;
    }
    m_workflow.create_sign_engine(m_handwritten, *algorithm, request());
    if (!m_workflow.check_device())
        return false;

    m_captured = m_workflow.accquireSignImage(request().get_sig_pen_attr(m_field));
    if (m_captured.empty()) {
        QZ_LOG(kError) << "can not get sign image!";
        return false;
    }
    // A key's image is used as captured; scaling and photos belong to handwriting only.
    if (!m_handwritten) {
        m_prepared = m_captured;
        return true;
    }
    return take_photos() && make_preview();
}

// The configured number is checked against the range before it is cast, with a higher upper bound
// for handwriting. Nothing is returned for a number outside it, and the caller warns the user.
std::optional<SIG_ALG> SigningRun::chosen_algorithm() const {
    const int configured = m_handwritten ? m_view.config().ScriptSigAlg : m_view.config().UKeySigAlg;
    if (configured < SIG_ALG_RSA || configured > (m_handwritten ? SIG_ALG_SM2_PAD : SIG_ALG_SM2))
        return std::nullopt;
    // On this device a configured SM2 becomes SIG_ALG_SM2_PAD. That changes the later steps too:
    // the signing then demands no certificate beforehand and sets no time.
    const bool in_pad =
        m_handwritten && configured == SIG_ALG_SM2 && m_view.context().devices.script_device == PAD_KAVE;
    return in_pad ? SIG_ALG_SM2_PAD : static_cast<SIG_ALG>(configured);
}

/// Before anything is signed: photos that cannot be read must not cost a finished signature its record.
bool SigningRun::take_photos() {
    if (!m_view.config().IsAtTakePic)
        return true;
    const std::string photo_array = m_workflow.get_sign_photo_array();
    if (photo_array.empty()) {
        QZ_LOG(kError) << "m_sPhotoArray is empty";
        return false;
    }
    // On a parse failure the member is emptied as well, so photos of an earlier attempt cannot
    // reach the result.
    auto photos = parse_photos(photo_array);
    m_photos = photos.value_or(std::vector<ResultMedia>());
    return photos.has_value();
}

bool SigningRun::make_preview() {
    // The clamp comes before the cast, since converting a double beyond the range of int is
    // undefined. With a zoom of 1.5, 120 points give 180 pixels; a negative size gives 0.
    const auto pixels = [zoom = m_view.page_zoom(1)](int points) {
        return static_cast<int>(std::clamp(points * zoom, 0.0, 1e6));
    };
    QSize target(pixels(request().get_sig_width(m_field)), pixels(request().get_sig_height(m_field)));
    // The field is measured upright, so on a rotated page a target of 180 by 90 becomes 90 by 180.
    if (m_view.is_page_rotated(request().get_sig_page(m_field)))
        target.transpose();

    m_prepared = m_stamp.preview(m_captured, target);
    if (m_prepared.empty()) {
        QZ_LOG(kError) << "resample image failed";
        warn(kOtherFailure.message);
        return false;
    }
    QZ_LOG(kInfo) << "resample image success!";
    return true;
}

PDFRect SigningRun::sign_image_rect(int page, QPointF centre, QSizeF field) const {
    return m_workflow.get_image_rect(centre, field, m_view.page_zoom(page), m_view.is_page_rotated(page));
}

// `pre_signPDF` has to run first: it supplies the time text, which is both drawn into the image
// and passed on to the signing, so that the two agree.
bool SigningRun::pro_sign_image(int page, const PDFRect& rect) {
    std::string time_text;
    if (const uint32_t code =
            m_workflow.pre_signPDF(m_view.document().GetPath(), request().get_sig_name(m_field), time_text)) {
        report_sign_error(code);
        return false;
    }
    // The time is added to the captured image, not to the scaled preview. Without a time the
    // prepared image is signed as it is.
    const Bytes image = m_view.config().AddTime ? m_stamp.with_time(m_captured, time_text, m_handwritten) : m_prepared;
    if (image.empty()) {
        warn("签名失败：添加签名时间出错！");
        QZ_LOG(kError) << "pro_sign_image fail";
        return false;
    }
    QZ_LOG(kInfo) << "签名位置：l = " << rect.l << ", b = " << rect.b << ", r = " << rect.r << ", t = " << rect.t;
    return sign_and_reopen(page, rect, time_text, image);
}

// Submission and export both read the workflow's signed file, so it is released to the frame only
// after them.
bool SigningRun::sign_and_reopen(int page, const PDFRect& rect, const std::string& time_text, const Bytes& image) {
    QZProfiler profiler("VViewPdfCtx::sign_and_reopen");
    if (const uint32_t code = m_workflow.signPDF(time_text, image, page, rect, request().get_sig_alpha(m_field))) {
        report_sign_error(code);
        return false;
    }
    QZ_LOG(kInfo) << "Client sign is successful";
    store_sign_result(image);
    export_pages();
    profiler.checkpoint("after export pdf image");
    m_view.frame().post_signed_document(m_workflow.release_signed_file(), m_view.document().GetPath());
    return true;
}

void SigningRun::store_sign_result(const Bytes& image) {
    QZProfiler profiler("VViewPdfCtx::store_sign_result");
    const JsonParam& param = request().param;
    const bool wants_submission = param.Server.IsSync == "true" || param.Server.ServerSig.IsSig == "true";

    SigResult item;
    // The submission runs only if the parameters ask for it. When it fails the signature still
    // stands: the entry is added with kSubmitFailed and the signed file is handed over all the
    // same.
    item.Result = !wants_submission || submit_signed_pdf() ? result_code::kSigned : result_code::kSubmitFailed;
    if (!m_handwritten)
        item.UserID = m_workflow.get_user_id();
    profiler.checkpoint("after get_userid_by_cert");
    // The image is returned only on an explicit request; both 0 and an unset parameter leave it
    // out.
    if (param.GetSignImage != 0 && param.GetSignImage != kUnset)
        item.SignImage = image;
    item.SignType.Token = m_handwritten ? "Quillor" : "UKey";
    // Moved, not copied, so the photos serve one result only.
    item.Media = std::move(m_photos);
    request().result.add(std::move(item));
    profiler.checkpoint("after pushback result");
}

bool SigningRun::submit_signed_pdf() const {
    const JsonParam& param = request().param;
    if (SafeTransfer::submit_pdf(m_workflow.signed_file(), param.DocID, param, get_module_folder()) != 0) {
        warn("提交PDF失败！");
        return false;
    }
    QZ_LOG(kInfo) << "提交成功！";
    return true;
}

void SigningRun::report_sign_error(uint32_t code) const {
    // Called for its log entry; the answer is not needed.
    failed(code, "sign pdf failed, rv = ");
    // Closing the PIN dialog is a change of mind, like closing the capture dialog.
    if (code == ql::kPinNotGiven)
        return;
    // A code such as kPrefetchFailed is not in the table, so the search ends at its end and the
    // general failure is used, whose message points to the log.
    const Failure* known = std::ranges::find(kFailures, code, &Failure::code);
    const Failure& failure = known == std::end(kFailures) ? kOtherFailure : *known;
    warn(failure.message);
    request().result.add({.Result = failure.result});
    // With fields still waiting the window stays open, so that one failure does not cut off the
    // remaining signatures.
    if (request().param.closes_when_done() && request().sign_fields.empty())
        m_view.frame().post_close();
}

void SigningRun::export_pages() const {
    // Gives the width of the page before it was turned: a page lying sideways and shown 800 wide
    // and 600 high yields 600.
    const auto width = [this](int page) {
        const PageRect place = m_view.display().GetPageRect(page).value_or(PageRect());
        return m_view.engine().get_page_info(page).lies_sideways(place.rotation) ? place.height() : place.width();
    };
    ExportPageToImage(m_workflow.signed_file(), m_view.document().GetPath(), {width, m_view.display_setting().rotation},
                      m_view.config(), request());
}
