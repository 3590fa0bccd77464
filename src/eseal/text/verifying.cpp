// Verifying the seals of a word-processor document against the document as it now stands.

#include "document_content.h"
#include "eseal/debug_log.h"
#include "eseal/seal_report.h"
#include "platform/text.h"
#include "sealer_internal.h"

namespace eseal {
namespace {

constexpr char kReading[] = "正在读取文档内容....";
constexpr char kUnsupported[] = "文档内容有误，或者当前安装的程序版本太低而无法验证!";
constexpr char kBookmarkMissing[] = "签章使用的标签不存在，文档内容有误! 或者当前安装的程序版本太低而无法验证!";
constexpr char kOtherSuiteSeal[] = "文档签章为WPS签章，无法验证!";

/// A label and some of the document's text: the log holds them in the clear, and only for a user who keeps one.
void log_content(std::string_view label, std::string_view gbk) {
    // Tested before the text is converted, so that without a log no conversion is done.
    if (debug_log_enabled())
        SEAL_LOG(std::string(label) + platform::from_gbk(gbk));
}

}  // namespace

// Rebuilds from the document the text that the signature has to match, in the way m_sign_type
// prescribes. An empty result means that nothing could be compared, and failure then holds the
// message for the user. The labels and the order of the parts belong to the compared text:
// altering either would make seals fail whose documents have not changed.
std::optional<TextSealer::ReadContent> TextSealer::content_for_verification(bool formats, std::string& failure) {
    const auto unreadable = [&]() -> std::optional<ReadContent> {
        failure = kContentReadError;
        return std::nullopt;
    };
    switch (m_sign_type) {
        case kWholeTextOld:
        case kWholeText: {
            const auto text = m_host.document_text();
            if (!text)
                return unreadable();
            std::string document = content::GetDocText(*text, m_host.character_count());
            m_host.collapse_selection();
            const auto chars = m_host.document_characters();
            if (!chars)
                return unreadable();
            // Runs are added when the signed content was marked as covering formats and at least
            // one of the two font flags is set.
            if (formats && (m_sign_font_size || m_sign_font_color)) {
                document += content::doc_runs(*chars, m_sign_font_size, m_sign_font_color, m_sign_type == kWholeTextOld,
                                              m_version);
            }
            const auto inline_objects = m_host.inline_objects();
            const auto floating_objects = m_host.floating_objects();
            const auto comments = m_host.comments();
            // All three lists are needed whatever the flags say: the comments are always part of
            // the text, and the hidden and shown text are gathered from the objects as well.
            if (!inline_objects || !floating_objects || !comments)
                return unreadable();
            if (m_sign_pic_info) {
                const std::string shapes = content::GetShapesInfo(*inline_objects, *floating_objects, m_version);
                log_content("验证过程读取出的图片信息：", shapes);
                // The spelling of this label is part of the compared text, so it has to stay as it
                // is.
                document += ";PICINTO:" + shapes;
            }
            const std::string comments_text = content::GetCommentsText(*comments);
            document += ";COMMENTSINFO:" + comments_text;
            if (m_sign_text_box)
                document += "\r\n<<TextBox>>" + content::GetTextBoxesContent(*inline_objects, *floating_objects,
                                                                             m_sign_font_color, m_sign_font_size);
            document += content::GetDocHiddenText(*chars, *inline_objects, *floating_objects, m_sign_text_box);
            log_content("验证过程读取出的批注信息：", comments_text);
            // The first part is the content that earlier forms of the seal signed too, the second
            // is how the text is drawn, and the third names what those earlier forms left out.
            // Verify treats the three differently.
            return ReadContent{
                document, content::GetDocShownText(*chars, *inline_objects, *floating_objects, m_sign_text_box),
                content::uncovered_by_earlier_forms(*chars, *inline_objects, *floating_objects, m_sign_text_box)};
        }
        case kSelectionOld:
        case kSelection: {
            // A selection is found again through its bookmark, so without the flag there is
            // nothing to look up.
            if (!m_sign_bookmark) {
                failure = kUnsupported;
                return std::nullopt;
            }
            // The name stored with the seal takes precedence; the one worked out from the host's
            // display name serves when none was stored.
            const std::string name = m_bookmark_name.empty() ? bookmark_name() : m_bookmark_name;
            // A seal whose bookmark has gone covers nothing: it can never be valid.
            const auto chars = m_host.bookmark_characters(name);
            if (!chars) {
                failure = kBookmarkMissing;
                return std::nullopt;
            }
            // The formats argument plays no part for a selection or a cell: the font flags are
            // handed on as they are. If the bookmark's place is unknown, the label stands with
            // nothing after it.
            return ReadContent{content::bookmark_runs(*chars, m_sign_font_size, m_sign_font_color,
                                                      m_sign_type == kSelectionOld, m_version) +
                                   content::GetHiddenRuns(*chars),
                               content::GetShownRuns(*chars) + content::kPlaceLabel +
                                   platform::to_gbk(m_host.bookmark_place(name).value_or("")),
                               content::uncovered_by_earlier_forms(*chars)};
        }
        case kSealCell: {
            const auto cell = m_host.seal_cell();
            if (!cell)
                return unreadable();
            return ReadContent{
                content::GetSealCellContent(*cell, m_sign_font_size, m_sign_font_color) + content::GetHiddenRuns(*cell),
                content::GetShownRuns(*cell), content::uncovered_by_earlier_forms(*cell)};
        }
        case kOtherSuite: failure = kOtherSuiteSeal; return std::nullopt;
        default: failure = kUnsupported; return std::nullopt;
    }
}

// Returns -1 for a sample, 1 for a valid seal and 0 for everything else, including a document that
// could not be read. Quiet holds back the result box, while picture, tip, result text and outcome
// are updated all the same.
short TextSealer::Verify(bool quiet) {
    // A seal that cannot be checked now must not keep the success of an earlier check.
    m_result_text.clear();
    m_outcome = Outcome::kNone;
    if (m_engine.signature_text().empty())
        return -1;
    std::string displayed = m_engine.GetSignedContent();
    // Read before anything touches the document, since store() and lifting the protection may mark
    // it as changed.
    const bool was_saved = m_host.saved();
    const auto keep_saved_flag = [&] {
        if (m_host.saved() != was_saved)
            m_host.set_saved(was_saved);
    };
    // A signature text whose block cannot be read is a seal all the same, and an invalid one.
    if (displayed.empty()) {
        show_outcome(false, quiet);
        keep_saved_flag();
        return 0;
    }

    const bool formats = displayed.starts_with("HIGH");
    m_formats_signed = formats;
    // Removes the four letters and the one character after them, so that the fields below start at
    // index 0.
    if (formats)
        displayed.erase(0, 5);
    const size_t second = displayed.find(";2:");
    // The field lies between the two leading characters and ";2:". For "1:x;2:abc" the mark is at
    // 3 and the field is "x"; for "1:;2:abc" it is at 2 and the field is empty.
    const std::string first_field = second == std::string::npos || second < 2 ? "" : displayed.substr(2, second - 2);

    // The word processor reads protected text as it reads any other. A document that someone else protected, with a
    // password that only their seals can read, is verified as it stands.
    ProtectionLift lift = lift_protection();
    if (!lift.ok())
        SEAL_LOG("文档保护密码未知，不解除保护而验证");
    CSignUtil& engine = m_engine;
    engine.CreateProgressDlg();
    engine.SetProgress(0, kReading);
    if (m_view_state != 0)
        m_host.RestoreViewState(m_view_state);

    std::string failure;
    const auto document = content_for_verification(formats, failure);
    bool valid = false;
    std::string why;
    // A first field with content skips the check, and the seal is then reported as failed, because
    // valid stays false.
    if (document && first_field.empty()) {
        engine.SetProgress(70, "正在验证签章....");
        // Puts the content back into the signed layout, with an empty first field and the note in
        // GBK behind the text.
        const auto signed_content = [&](const std::string& content) {
            return "1:;2:" + content + ";NOTEINFO:" + platform::to_gbk(m_note) + ";3:";
        };
        const std::string now = signed_content(document->earlier + document->shown);
        // The full form is tried first. Only if it fails is the content compared without the drawn
        // text.
        valid = engine.VerifyData(now, engine.signature_text(), true);
        // A seal of an earlier form signed no list of how its text is drawn: it vouches only for a document in which
        // that list has nothing to tell.
        if (!valid && engine.VerifyData(signed_content(document->earlier), engine.signature_text(), true)) {
            // The signature matches here, so the verdict rests on the list alone: empty means
            // valid, while any entry makes the seal invalid and is named in the message.
            valid = document->uncovered.empty();
            if (!valid)
                why = "签章由较早版本制作，未覆盖文档中的" + document->uncovered + "，无法确认文档未被改变!";
        }
        SEAL_LOG(valid ? "验证成功" : "验证失败！" + why);
        log_content("验证过程的原文：", now);
    }
    engine.CloseProgressDlg();
    if (!document) {
        m_ui.ShowErrorBox(failure);
        // The reason has just been shown, so the outcome is set quietly; otherwise a second box
        // would follow.
        show_outcome(false, true);
    } else {
        show_outcome(valid, quiet, why);
    }
    // The saved flag is put back after this, so that a change made to it by protecting the
    // document again is undone too.
    lift.restore();
    keep_saved_flag();
    SetShow();
    return static_cast<short>(valid ? 1 : 0);
}

void TextSealer::show_outcome(bool valid, bool quiet, const std::string& why) {
    if (m_picture.NeedsReload(valid)) {
        m_picture.SetRedrawFlags(true, true);
        m_picture.LoadPicture(m_engine.picture(), valid, CPicMgr::kBar);
        if (!valid)
            m_picture.MarkInvalid(CPicMgr::kBar);
        // The newly loaded picture may have another size, and at 100 percent the seal follows it;
        // any other scale keeps the chosen size.
        if (m_display.percent == 100)
            reset_display_size();
    }
    const std::string message = "签 章 人：" + m_engine.GetSignerName(true) + "\r\n签章时间：" +
                                m_engine.GetSignTimeText() + "\r\n签章类型：" + sign_type_text(m_formats_signed) +
                                " 签章";
    rebuild_tip(valid ? m_engine.GetTipHtml(m_note, sign_type_text(m_formats_signed) + "签章") : kUnchangedTip);
    // Recorded for quiet calls too, because DocumentReport counts by it.
    m_outcome = valid ? Outcome::kValid : Outcome::kInvalid;
    m_result_text = message + (valid ? "\r\n签章验证成功!" : "\r\n签章验证失败!" + (why.empty() ? "" : "\r\n" + why));
    store();
    if (!quiet) {
        if (valid)
            m_ui.ShowInfoBox(message + "\r\n\r\n签章验证成功，文档有效!");
        else
            m_ui.ShowErrorBox(why.empty() ? kUnchangedTip : why);
    }
}

// Returns an empty string if no seal is signed. Without verify_first, results from earlier checks
// are reused and only signed seals that have no result text are verified.
std::string TextSealer::DocumentReport(bool verify_first) {
    int seals = 0;
    int succeeded = 0;
    std::string body;
    for (TextSealer* seal : seals_of_document()) {
        if (verify_first)
            seal->Verify(true);
        // After a check above, a signed seal has its result text, so it is not verified twice.
        if (seal->m_result_text.empty() && !seal->m_engine.signature_text().empty()) {
            SEAL_LOG("打开文档验证由于文档尚未验证，主动验证!\r\n");
            seal->Verify(true);
        }
        if (seal->m_engine.signature_text().empty())
            continue;
        // Counted by the outcome itself: a signer's name may well hold the word for failure.
        ++seals;
        if (seal->m_outcome == Outcome::kValid)
            ++succeeded;
        if (!seal->m_result_text.empty())
            body += "\r\n\r\n" + seal->m_result_text;
    }
    if (seals == 0)
        return {};
    // Three signed seals of which two are valid give 3, 2 and 1; samples are not counted.
    const std::string header = seal_report::header(seals, succeeded, seals - succeeded);
    SEAL_LOG("打开文档验证结果：" + header + body);
    return header + body;
}

short TextSealer::VerifyDocAllESeal() {
    const std::string report = DocumentReport(true);
    m_ui.ShowInfoBox(report.empty() ? "文档中没有找到签章!" : report);
    // The result is told in the box alone; this 0 does not mean failure as it does in Verify.
    return 0;
}

void TextSealer::OnDocumentOpened() {
    const auto seals = seals_of_document();
    for (const TextSealer* seal : seals)
        if (seal->m_result_shown)
            return;
    // Every seal is marked before the report is made, so an open event that reaches another seal,
    // even while a box is showing, ends at the test above.
    for (TextSealer* seal : seals)
        seal->m_result_shown = true;
    const std::string report = DocumentReport(false);
    if (!report.empty())
        m_ui.ShowInfoBox(report);
}

}  // namespace eseal
