// The three ways in which the reader verifies a file, and what each tells the user.

#include <algorithm>

#include "common/pdf_time.h"
#include "common/profiler.h"
#include "library_calls.h"
#include "signed_file.h"
#include "signing/last_verification.h"
#include "signing/vdoc_pdf_sign.h"

namespace {

std::string summary_text(size_t good, size_t bad) {
    const std::string start = "文档中包含" + std::to_string(good + bad);
    if (bad == 0)
        return start + "个签名，所有签名验证成功！";
    if (good == 0)
        return start + "个签名，所有签名验证失败！";
    return start + "个签名，其中：\r\n" + std::to_string(good) + "个签名验证成功！\r\n" + std::to_string(bad) +
           "个签名验证失败！";
}

std::string details_text(const SigInfo& info) {
    std::string text = "文档电子签名验证成功！\r\n签名人：" + info.signer + "\r\n";
    if (info.ts_time.empty())
        text += "签名时间：" + shown_sig_time(info) + "\r\n";
    else
        text += "本签名已由时间戳认证！\r\n时间戳时间：" + format_pdf_time(info.ts_time, TimeForm::kCompact) +
                "\r\n时间戳验证成功！\r\n";
    return info.cert_ext_data.empty() ? text : text + "Json:" + info.cert_ext_data;
}

/// The range tells apart two signatures that lie on top of each other.
bool is_same_signature(const SigInfo& a, const SigInfo& b) {
    const auto identity = [](const SigInfo& s) {
        return std::tie(s.page, s.rect.l, s.rect.b, s.rect.r, s.rect.t, s.byte_range);
    };
    return identity(a) == identity(b);
}

}  // namespace

std::string VDocPDFSign::verify_all(const platform::Path& path) {
    const QZProfiler profiler("VDocPDFSign::verify_all");
    if (std::optional<LastVerification::Verdicts> known = LastVerification::of(path)) {
        QZ_LOG(kInfo) << "the file holds the bytes that were verified last";
        m_records = std::move(known->records);
        m_doc_id1 = std::move(known->doc_id1);
        m_doc_id2 = std::move(known->doc_id2);
        return known->message;
    }
    const LastVerification verification;
    SignedFile file(path);
    std::string message = file.collect_signatures(m_records);
    if (!m_records.empty())
        read_doc_ids(file.validator(), m_doc_id1, m_doc_id2);
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (file.verify_as_shown(m_records[i]))
            QZ_LOG(kInfo) << "签名验证成功, index = " << i;
        else
            QZ_LOG(kError) << "签名验证失败, index = " << i;
    }
    verification.keep(file.content(), {message, m_records, m_doc_id1, m_doc_id2});
    return message;
}

bool VDocPDFSign::verify_doc(const platform::Path& path, Report report) {
    const QZProfiler profiler("VDocPDFSign::verify_doc");
    const std::string failure = verify_all(path);
    if (report == Report::kNever || (report == Report::kIfConfigured && !config().AutoVerifyMsg))
        return failure.empty();

    const auto good = static_cast<size_t>(std::ranges::count(m_records, true, &SigInfo::verified));
    const size_t bad = m_records.size() - good;
    if (!failure.empty())
        messages().show_message_level3(failure);
    else if (!m_records.empty())
        messages().show_unless_hidden(summary_text(good, bad), bad == 0 ? MSG_SUCCESS : MSG_WARNING);
    return failure.empty();
}

bool VDocPDFSign::verifyClickedSig(const platform::Path& path, SigInfo& clicked, bool quiet) {
    QZProfiler profiler("VDocPDFSign::verifyClickedSig");
    const auto tell = [&](const std::string& text, MSG_LEVEL level) {
        if (!quiet)
            messages().show_unless_hidden(text, level);
        return level == MSG_SUCCESS;
    };

    SignedFile file(path);
    const std::string failure = file.collect_signatures(m_records);
    profiler.checkpoint("parse doc.....");
    if (!failure.empty())
        return tell(failure, MSG_INFO);

    const auto found =
        std::ranges::find_if(m_records, [&](const SigInfo& info) { return is_same_signature(info, clicked); });
    if (found == m_records.end())
        return tell(kTamperedMessage, MSG_WARNING);
    clicked = *found;
    if (!file.verify_as_shown(clicked)) {
        QZ_LOG(kError) << "文档已被篡改，签名验证失败!";
        return tell(clicked.distrust.empty() ? kTamperedMessage : kTamperedMessage + ("\r\n" + clicked.distrust),
                    MSG_WARNING);
    }
    QZ_LOG(kInfo) << "签名验证成功!";
    profiler.checkpoint("getSignUser.....");
    return tell(details_text(clicked), MSG_SUCCESS);
}

VDocPDFSign::Verdict VDocPDFSign::verify_one_sig(const platform::Path& path) {
    if (std::string failure = verify_all(path); !failure.empty())
        return {MSG_ERROR, std::move(failure)};
    if (m_records.empty())
        return {MSG_ERROR, "签名验证出现异常，签名验证失败！"};
    const SigInfo& newest = m_records.back();
    if (!newest.verified)
        return {MSG_ERROR, kTamperedMessage};
    return {MSG_SUCCESS,
            "签名人：" + newest.signer + "\r\n签名时间：" + shown_sig_time(newest) + "\r\n电子签名验证成功！"};
}
