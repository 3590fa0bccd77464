// Verifying a signature text and telling what it holds.

#include "common/base64.h"
#include "eseal/debug_log.h"
#include "eseal/sign_util.h"
#include "local_time.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace eseal {
namespace {

std::optional<platform::CivilTime> sign_time_of(std::string_view signature_text) {
    // A text that cannot be split has no time, and neither has one whose time field local_time_of
    // does not accept. Callers turn both into an empty text.
    const auto fields = SplitSignature(signature_text);
    return fields ? local_time_of(fields->sign_time) : std::nullopt;
}

std::string long_sign_time(std::string_view signature_text) {
    const auto time = sign_time_of(signature_text);
    if (!time)
        return {};
    // Fixed widths fill with zeros, so 5 March 2024, 9:07:02 reads "2024年03月05日 09时07分02秒".
    return platform::formatted("%04d年%02d月%02d日 %02d时%02d分%02d秒", time->year, time->month, time->day, time->hour,
                               time->minute, time->second);
}

/// Plain text as markup, with CR LF as a line break.
std::string escaped(std::string_view text) {
    std::string markup;
    for (size_t i = 0; i < text.size(); ++i) {
        // At the last character substr gives just one, so the test does not read past the end. A
        // lone CR or LF goes through unchanged.
        if (text.substr(i, 2) == "\r\n") {
            markup += "<br>";
            // Steps over the CR; the loop's own increment then steps over the LF.
            ++i;
            continue;
        }
        switch (text[i]) {
            case '<': markup += "&lt;"; break;
            case '>': markup += "&gt;"; break;
            case '&': markup += "&amp;"; break;
            case '"': markup += "&quot;"; break;
            default: markup += text[i];
        }
    }
    return markup;
}

// The label goes into the markup as it is, so it must be fixed text and not come from a document.
std::string label_cell(const std::string& label) {
    return "<td><font color=red size=10pt style=b>" + label + "</font></td>";
}

}  // namespace

// Returns the display content of a signature text and puts its picture into m_picture. Without a
// readable block the result is empty and the earlier picture stays.
std::string CSignUtil::ParseContentBlock(std::string_view signature_text) {
    auto block = stored_block(signature_text);
    if (!block)
        return {};
    m_picture = std::move(block->picture);
    return std::move(block->text);
}

// Checks sFormData, the content as it is now, against the signature text sEncodeData. The
// signature must fit first, then the certificate must be vouched for; both are needed for true. It
// works on the text given, not on m_signature_text.
bool CSignUtil::VerifyData(std::string_view sFormData, std::string_view sEncodeData, bool quiet) {
    // Spares the two GBK conversions when nothing is logged.
    if (debug_log_enabled()) {
        SEAL_LOG("VerifyData: sFormData =");
        SEAL_LOG(platform::from_gbk(sFormData));
        SEAL_LOG("VerifyData: sEncodeData =");
        SEAL_LOG(platform::from_gbk(sEncodeData));
    }
    // The results go through here, so quiet silences the boxes without changing the answer.
    const auto conclude = [&](bool valid, const char* text) {
        if (!quiet)
            m_ui.show_box({valid ? BoxIcon::kInformation : BoxIcon::kError, text});
        return valid;
    };

    // Called for the picture alone. m_picture is replaced even when the checks below fail.
    ParseContentBlock(sEncodeData);
    if (sFormData.empty() || sEncodeData.empty())
        return conclude(false, "数据没有初始化!");
    const auto fields = SplitSignature(sEncodeData);
    if (!fields)
        return conclude(false, "数据有误!");

    // Rebuilds what was signed from the present content and the stored picture. If the content has
    // changed since, the block differs and the signature no longer fits.
    const auto block = fields->signed_block(sFormData);
    const Bytes certificate = base64_decode_prefix(fields->certificate);
    // Without a block the library is not asked at all, and the seal counts as failed.
    const bool signature_fits =
        block && library().verify_signed_data(certificate, *block, base64_decode_prefix(fields->signature));
    SEAL_LOG(signature_fits ? "签章验证成功" : "签章验证失败");
    if (!signature_fits)
        return conclude(false, "验证失败");
    // The sign time is not signed, and the certificate's validity is not the seal's to judge: the chain is checked
    // at the stated time, or now, within the certificate's validity.
    const int64_t signed_at = stated_sign_time(fields->sign_time).value_or(m_clock.now());
    const bool trusted = vouched_for(certificate, signed_at, "seal signer");
    if (trusted)
        SEAL_LOG("证书验证成功");
    return conclude(trusted, trusted ? "验证成功" : "验证失败");
}

// Reads the signer's name from the certificate in the text without verifying the signature.
// Nothing is returned on failure, and the reason is shown unless quiet.
std::optional<std::string> CSignUtil::signer_name(std::string_view signature_text, bool quiet) {
    const auto refuse = [&](BoxIcon icon, const char* why) {
        if (!quiet)
            m_ui.show_box({icon, why});
        return std::nullopt;
    };
    // An empty text means there is no signature to speak of, so no box appears even when not
    // quiet.
    if (signature_text.empty())
        return std::nullopt;
    const auto fields = SplitSignature(signature_text);
    if (!fields)
        return refuse(BoxIcon::kWarning, "签章数据有误! 验证失败！");
    const Bytes certificate = base64_decode_prefix(fields->certificate);
    if (certificate.empty())
        return refuse(BoxIcon::kInformation, "签名信息中的用户证书Base64解码错误！");
    auto name = library().certificate_info(certificate, zrq::kCertSubjectName);
    if (!name)
        return refuse(BoxIcon::kWarning, "解析证书失败,获取证书用户名失败！");
    return name;
}

std::string CSignUtil::GetSignerName(bool quiet) {
    return signer_name(m_signature_text, quiet).value_or("");
}

// Passes the item number on to the library. An unsigned state gives an empty text silently, while
// damaged data or an item that cannot be read brings a warning that callers cannot switch off.
std::string CSignUtil::GetSignerCertInfo(int item) {
    if (m_signature_text.empty())
        return {};
    const auto fields = SplitSignature(m_signature_text);
    if (!fields) {
        m_ui.ShowWarningBox("签章数据有误! 验证失败!");
        return {};
    }
    const auto value = library().certificate_info(base64_decode_prefix(fields->certificate), item);
    if (!value)
        m_ui.ShowWarningBox("解析证书信息失败！");
    return value.value_or("");
}

std::string CSignUtil::GetSignTimeText() const {
    return long_sign_time(m_signature_text);
}

std::string CSignUtil::GetSignTimeISO() const {
    const auto time = sign_time_of(m_signature_text);
    return time ? platform::readable_time_text(*time) : "";
}

// Builds the tip as a table for the current signature, or an empty text if there is none.
std::string CSignUtil::GetTipHtml(std::string_view note, std::string_view seal_type) {
    if (m_signature_text.empty())
        return {};
    std::string html = "<table align=left valign=top><tr><td rowspan=";
    // The icon cell spans the rows beside it: signer, time and type make three, and a note adds
    // the fourth. A new row must be counted here too.
    html += note.empty() ? "3" : "4";
    // Name, seal type and note are escaped because they may hold markup characters. The time is
    // built from numbers and fixed words and needs none.
    html += "><icon idres=142></td>" + label_cell("签 章 人：") + "<td>" + escaped(GetSignerName()) + "</td></tr>";
    html += "<tr>" + label_cell("签章时间：") + "<td>" + GetSignTimeText();
    html += note.empty() ? "</font></td></tr>" : "</td></tr>";
    html += "<tr>" + label_cell("签章类型：") + "<td>" + escaped(seal_type) + "</td></tr>";
    if (!note.empty())
        html += "<tr>" + label_cell("批注信息：") + "<td width=200><justify>" + escaped(note) + "</justify></td></tr>";
    return html + "</table><br>";
}

void CSignUtil::ShowSealInfo(std::string_view signature_text) {
    // signer_name is not quiet here, so on failure it has usually told the user why, and nothing
    // is added.
    if (const auto name = signer_name(signature_text, false))
        m_ui.ShowInfoBox("签章用户：" + *name + "\r\n签章时间：" + long_sign_time(signature_text));
}

// Writes the signer's certificate to a temporary file and opens it in the desktop's viewer. The
// bytes must decode and be parsed as a certificate before they reach the disk.
void CSignUtil::ShowCertFile(std::string_view signature_text) {
    const auto fields = SplitSignature(signature_text);
    if (!fields)
        return m_ui.ShowWarningBox("印章数据有误！");
    const Bytes certificate = base64_decode_prefix(fields->certificate);
    if (certificate.empty())
        return m_ui.ShowWarningBox("Base64解码证书有误！");
    // The desktop may choose its viewer by content, so a document must not get anything else opened this way.
    if (!library().certificate_info(certificate, zrq::kCertPublicKey))
        return m_ui.ShowWarningBox("解析证书信息失败！");

    const platform::Path folder = platform::temp_folder();
    // Without a temporary folder the path would be a bare "cer.cer" in the current folder, so that
    // case stops first. The name is fixed, so each call replaces the file of the one before.
    if (folder.empty() || !platform::replace_file(folder / "cer.cer", certificate, platform::Access::kOwnerOnly))
        return m_ui.ShowErrorBox("无法保存证书文件！");
    m_ui.open_file(folder / "cer.cer");
}

}  // namespace eseal
