// A signing up to its certificate and its time. sign_writing.cpp puts the signature into the file.

#include "signing/vdoc_pdf_sign.h"

#include "MHQAdaptor.h"
#include "common/app_folders.h"
#include "common/profiler.h"
#include "library_calls.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "signing/sign_codes.h"

namespace {

// `get_server_time` is given a bare pointer without a size, so this must cover its longest text
// and the closing null.
constexpr size_t kServerTimeRoom = 24;

/// The PDF signature library has one log for the process. It is open while anyone holds the result.
std::shared_ptr<void> hold_library_log(const std::string& cache_path) {
    // A weak pointer lets later callers share the open log without keeping it open itself. After
    // the last holder has gone, `lock` yields nothing and the next call opens the log again.
    static std::weak_ptr<void> open_log;
    if (auto held = open_log.lock())
        return held;
    const std::string folder = get_log_folder(cache_path) / "";
    PDFSigLogger::createLog();
    PDFSigLogger::openLog(folder.c_str(), size_of(folder));
    PDFSigLogger::setLogLevel(LOG_LEVEL_DEBUG);
    // The address of the static only makes the pointer non-null. Nothing is allocated or freed
    // through it; the deleter is there to close the log.
    std::shared_ptr<void> held(&open_log, [](void*) { PDFSigLogger::closeLog(); });
    open_log = held;
    return held;
}

}  // namespace

VDocPDFSign::VDocPDFSign(MHQMainFrame& frame) : m_frame(frame), m_library_log(hold_library_log(config().CachePath)) {}

VDocPDFSign::~VDocPDFSign() {
    const QZProfiler profiler("VDocPDFSign::~VDocPDFSign");
    // The engine is destroyed here, ahead of the other members, so its teardown happens while the
    // profiler is alive and the library log is still held.
    m_engine.reset();
}

// Has to run before capture and signing, which work through the engine made here; a second call
// replaces that engine. The request is kept by address, so it must stay alive as long as this
// object uses it.
void VDocPDFSign::create_sign_engine(bool hand, SIG_ALG algorithm, SignRequest& request) {
    m_hand = hand;
    m_sig_alg = algorithm;
    m_request = &request;
    m_engine = std::make_unique<QLInterface>(hand, algorithm, MSG_FMT_PKCS7);
    // The engine gets the document number in GBK. An empty one is not set at all.
    if (const std::string doc_id = platform::to_gbk(request.param.DocID); !doc_id.empty())
        m_engine->set_doc_id(doc_id.c_str(), size_of(doc_id));
    m_engine->is_share_memory(config().ShareMem);
    m_engine->set_sign_device(m_frame.context().devices);
    m_engine->set_global_param(&request.param);
    m_engine->set_script_wnd_parent(m_frame.context().main_window);
}

bool VDocPDFSign::check_device() {
    if (!m_engine) {
        QZ_LOG(kError) << "not create quillorctrl object!";
        return false;
    }
    // Only the pad is given time to connect; a key is checked with a timeout of 0.
    if (m_engine->checkDevice(m_hand ? config().PadConnectTimeOut : 0) == 0)
        return true;
    messages().show_message_level3(m_hand ? "没有检测到签名板，无法签名！" : "没有检测到UKey，请确认Key是否连接好！");
    return false;
}

Bytes VDocPDFSign::accquireSignImage(const PenAttributes& pen) {
    QZ_LOG(kInfo) << "accquire sign script.";
    m_engine->set_pen_attribute(pen.PenColor.c_str(), pen.PenWidth);
    Bytes image;
    if (const uint32_t code = fetch(*m_engine, &QLInterface::get_sign_image, image))
        report_capture_failure(code);
    return image;
}

// Cancelling or withholding the PIN is the user's own choice, so neither raises a message. A key's
// other failures come down to two texts, while handwriting is told apart by code. A failed camera
// or photo also records a result and asks the frame to close.
void VDocPDFSign::report_capture_failure(uint32_t code) {
    if (code == MHQAdaptor::kCancelled || code == ql::kPinNotGiven)
        return;
    if (!m_hand) {
        messages().show_message_level3(code == ql::kKeyNotConnected ? "key没有连接好!" : "key当中没有图片！");
        return;
    }
    switch (code) {
        case MHQAdaptor::kCameraFailed:
        case MHQAdaptor::kPhotoFailed:
            // The capture dialog has already told the user.
            failed(code, "accquireSignImage, rv = ");
            m_request->result.add({.Result = result_code::kEvidenceFailed});
            m_frame.post_close();
            break;
        case MHQAdaptor::kNoDevice: messages().show_message_level3("未检测到签名板，无法添加签名"); break;
        case ql::kSharedMediaMissing: messages().show_message_level3("缺少采集信息，无法添加签名"); break;
        default: messages().show_message_level3("获取手写签名图片错误！");
    }
}

std::string VDocPDFSign::get_sign_photo_array() {
    char* text = nullptr;
    if (m_engine->get_sign_photo_array(text) == 0)
        return text;
    QZ_LOG(kError) << "get photo array fail";
    return {};
}

std::string VDocPDFSign::get_user_id() {
    Bytes id;
    // A failure does not stop the method: it returns whatever text `id` holds then.
    failed(fetch(*m_engine, &QLInterface::get_userid_by_cert, id), "get_userid_by_cert failed, rv = ");
    return platform::from_gbk(as_text(id));
}

// Builds the rectangle around `centre` from the picture's pixel size. Handwriting of 200 by 100
// pixels at zoom 2 becomes 100 by 50, fits a field of 80 by 80 as 80 by 40, and turns into 40 by
// 80 when rotated. Around (300, 400) that gives 280, 360, 320, 440. Without an engine the size is
// zero and the rectangle shrinks to the centre.
PDFRect VDocPDFSign::get_image_rect(QPointF centre, QSizeF field, double zoom, bool rotated) const {
    QSize pixels(0, 0);
    if (m_engine)
        m_engine->get_sign_image_size(pixels.rwidth(), pixels.rheight());
    QSizeF size = zoom > 0 ? QSizeF(pixels) / zoom : QSizeF(pixels);
    // Qt scales a size with a zero side to the whole field, so an empty picture must skip this
    // step to stay empty. A key's seal keeps its own size.
    if (m_hand && !size.isEmpty())
        size.scale(field, Qt::KeepAspectRatio);
    if (rotated)
        size.transpose();
    return {float(centre.x() - size.width() / 2), float(centre.y() - size.height() / 2),
            float(centre.x() + size.width() / 2), float(centre.y() + size.height() / 2)};
}

// Prepares the work file, the hash, the certificate and the time, and stops at the first step that
// returns a code. The engine must exist by then. On success 0 is returned, and `time_text` may
// still be empty.
uint32_t VDocPDFSign::pre_signPDF(const platform::Path& document, const std::string& signer_name,
                                  std::string& time_text) {
    QZProfiler profiler("VDocPDFSign::pre_signPDF");
    if (document.empty())
        return sign_code::kNoDocument;
    if (!m_engine)
        return sign_code::kNoEngine;

    // The work file and the hash are made from the same bytes, so a change to the document on disk
    // between the two steps cannot set them apart. A failed read leaves the content empty, which
    // `make_work_path` refuses.
    const Bytes content = platform::read_file(document).value_or(Bytes());
    if (const uint32_t code = make_work_path(content)) {
        QZ_LOG(kError) << "Create back up file failed";
        return code;
    }
    QZ_LOG(kInfo) << "signed file = " << m_work_file.path();
    profiler.checkpoint("after copy temp file before sign");

    if (const uint32_t code = m_engine->hash_data(data_of(content), size_of(content));
        failed(code, "hash orignal pdf failed, rv = "))
        return code;
    profiler.checkpoint("after hash data");

    if (const std::string name = platform::to_gbk(signer_name); !name.empty()) {
        if (const uint32_t code = m_engine->set_signer_name(name.c_str(), size_of(name));
            failed(code, "set_signer_name failed, rv = "))
            return code;
    }
    m_engine->set_timestamp_attr(m_hand ? config().ScriptTS : config().UKeyTS);
    profiler.checkpoint("before get event cert");

    if (const uint32_t code = obtain_certificate())
        return code;
    profiler.checkpoint("after accquire_der_cert");

    // The pad makes its key only while it signs, so it has no certificate yet.
    if (m_sig_alg != SIG_ALG_SM2_PAD) {
        // This fills `m_cert`, which the validity check reads next, so the two calls cannot change
        // places.
        if (const uint32_t code = fetch(*m_engine, &QLInterface::get_der_cert, m_cert);
            failed(code, "get_der_cert failed, rv = "))
            return code;
        if (const uint32_t code = check_cert_validity_onsign()) {
            QZ_LOG(kError) << "check cert failed";
            return code;
        }
        profiler.checkpoint("after check_cert_validity_onsign");
    }

    const uint32_t code = obtain_signing_time(time_text);
    profiler.checkpoint("after pre_signPDF");
    return code;
}

// Writes the content to a uniquely named file in the configured cache folder, or in the temporary
// folder when none is set. Empty content creates no file; the work path is then empty and the
// result is `kNoWorkFile`.
uint32_t VDocPDFSign::make_work_path(ByteView content) {
    const platform::Path folder =
        config().CachePath.empty() ? platform::temp_folder() : platform::Path(config().CachePath);
    if (folder.empty())
        return sign_code::kNoTempFolder;
    // On Linux a leading dot keeps the file out of ordinary folder listings.
    const char* prefix = config().HidePDF ? ".vemo" : "vemo";
    const auto file = content.empty() ? std::nullopt : platform::create_unique_file(folder, prefix, ".tmp", content);
    m_work_file = platform::ScopedPath(file.value_or(platform::Path()));
    return file ? 0 : sign_code::kNoWorkFile;
}

uint32_t VDocPDFSign::obtain_certificate() {
    const uint32_t code = m_engine->accquire_der_cert();
    // An unreachable server keeps its own code so that callers can tell it apart; other failures
    // are merged into one code.
    if (code == ql::kServerUnreachable)
        return code;
    if (failed(code, "accquire_der_cert failed, rv = "))
        return sign_code::kCertificateRequestFailed;
    if (m_hand)
        m_engine->get_event_cert_length(m_event_cert_len);
    return 0;
}

// Checks the dates before the engine's own verification. Both limits are inclusive: with an end of
// 1000 the certificate still passes at 1000 and is expired at 1001.
uint32_t VDocPDFSign::check_cert_validity_onsign() {
    if (m_cert.empty())
        return sign_code::kMissingInput;
    const int64_t now = platform::system_clock().now();

    int64_t end = 0;
    if (const uint32_t code = m_engine->get_cert_valid_end(end))
        return code;
    if (end < now) {
        QZ_LOG(kError) << "cert has been expired";
        return sign_code::kCertificateExpired;
    }

    // An event certificate starts at the server's time, which may be ahead of this machine's.
    if (!m_hand) {
        int64_t start = 0;
        if (const uint32_t code = m_engine->get_cert_valid_start(start);
            failed(code, "get_cert_valid_start failed, rv = "))
            return code;
        if (start > now) {
            QZ_LOG(kError) << "cert has not in valid duration";
            return sign_code::kCertificateNotYetValid;
        }
    }

    // Dates alone do not settle it: the engine's verdict on the certificate bytes is the final
    // result.
    const uint32_t code = m_engine->verify_cert(data_of(m_cert), size_of(m_cert));
    if (code != 0)
        QZ_LOG(kError) << "cert is not valid!";
    return code;
}

// The start is converted to UTC+8 before the suffix names that offset in the PDF manner, so the
// zone and the suffix must change together. On failure the text is empty.
std::string VDocPDFSign::get_cert_start_time() const {
    int64_t start = 0;
    if (const uint32_t code = m_engine->get_cert_valid_start(start)) {
        QZ_LOG(kWarn) << "get_cert_valid_start failed, rv = " << num_to_str(code, 8, 16);
        return "";
    }
    return platform::compact_time_text(platform::civil_time(start, platform::kUtcPlus8)) + "+08'00'";
}

// Handwriting takes the start of its event certificate, except on a pad that has no certificate
// yet. The pad and the key ask the server if so configured. Otherwise the time stays empty with
// code 0, and `StampPicture::with_time` then uses this machine's clock.
uint32_t VDocPDFSign::obtain_signing_time(std::string& time_text) {
    time_text.clear();
    if (m_hand && m_sig_alg != SIG_ALG_SM2_PAD) {
        time_text = get_cert_start_time();
        return 0;
    }
    if (!config().UseServerTime)
        return 0;
    // Zeroed, so the text reads as empty if the call writes nothing. It is assigned even when a
    // code is returned, so callers must go by the code.
    std::array<char, kServerTimeRoom> time{};
    const uint32_t code = m_engine->get_server_time(time.data());
    time_text = time.data();
    return code;
}
