// Sealing a word-processor document: choosing what the seal covers, reading it, and signing it with the key.

#include <algorithm>

#include "document_content.h"
#include "eseal/debug_log.h"
#include "eseal/progress_window.h"
#include "eseal/seal_options.h"
#include "eseal/seal_report.h"
#include "platform/text.h"
#include "sealer_internal.h"

namespace eseal {

/// What a sealing decides. The seal takes it over only once the signature is made.
struct TextSealer::Choices {
    // Stays at the whole text unless the user agrees to seal the selection or the cell.
    int32_t sign_type = kWholeText;
    bool selection = false;
    bool font_size = false;
    bool font_color = true;
    bool pic_info = false;
    // Set only on the whole-text path; no option controls it.
    bool text_box = false;
    std::string note;
    std::string bookmark_name;
    /// The bookmark over the selection to seal. It takes the seal's bookmark name only once the seal is made, so that
    /// a sealing given up or failed leaves the bookmark of an earlier seal over the text that that seal covers.
    std::string new_bookmark;
    // Taken before the reading collapses the selection.
    uint32_t view_state = 0;
    // Goes both into the functions that build the signed content and into the seal's `m_version`,
    // so the seal records the form in which its content was made.
    static constexpr int16_t version = 2;
};

namespace {

constexpr char kReading[] = "正在读取文档内容....";
constexpr char kNewBookmarkSuffix[] = "_sealing";
constexpr size_t kShownCellBytes = 100;

std::string cell_question(const std::string& cell_gbk) {
    std::string shown = cell_gbk;
    // Drops the cell's end marks from the copy shown in the question; the signed text is built
    // separately. The second byte of a GBK character is never as low as "\a", so no character is
    // cut here.
    while (!shown.empty() && shown.back() == '\a')
        shown.pop_back();
    if (shown.size() > kShownCellBytes)
        shown = shown.substr(0, kShownCellBytes) + "....";
    return "发现签章控件位于单元格内，所在单元格内容为：\r\n" + platform::from_gbk(shown) +
           "\r\n\r\n是否对签章所在单元格内容签章?";
}

}  // namespace

// Runs in three steps: `read_content` fills `choices` and builds the text, the engine signs it,
// and `commit_seal` takes the choices over. Until the last step the seal's own settings stay as
// they were, so a failure needs only `abandon_sealing`.
void TextSealer::SignESeal() {
    SEAL_LOG("开始签章（计时用）：");
    Choices choices;
    choices.view_state = m_host.view_state();
    // Read before a selection's bookmark is added, since that edit may mark the document as
    // changed.
    const bool was_saved = m_host.saved();
    ProgressWindow progress(m_engine);
    m_engine.SetProgress(0, "正在进行签章准备....");
    // The owner is checked only after a login that succeeded. Nothing in the document has been
    // touched yet, so a plain return is enough.
    if (m_engine.Login() != 0 || m_engine.CheckOwner() < 0)
        return;
    m_engine.SetProgress(0, kReading);

    const auto content = read_content(choices);
    if (!content) {
        abandon_sealing(choices, was_saved);
        return;
    }
    // The content fills the second of three numbered slots; the others stay empty but are signed
    // too. Any code that rebuilds this text for comparison must produce the same frame, byte for
    // byte.
    const std::string signed_content = "1:;2:" + *content + ";3:";
    const std::string display_content = "HIGH_1:;2:;3:";
    // Kept because `commit_seal` loads a new picture and needs the former size to centre it.
    const PixelSize old_size = m_picture.size();
    if (m_engine.Sign(signed_content, display_content) != 1) {
        abandon_sealing(choices, was_saved);
        refresh();
        return;
    }
    commit_seal(choices, old_size);
}

void TextSealer::abandon_sealing(const Choices& choices, bool was_saved) {
    // Only a selection seal adds a bookmark, so the other kinds have nothing to undo.
    if (choices.new_bookmark.empty())
        return;
    {
        // The block ends the lift before the saved flag is given back; whatever the lift does when
        // it is destroyed thus comes first. Removing the bookmark is harmless when adding it had
        // failed.
        ProtectionLift lift = lift_protection();
        m_host.RemoveBookmark(choices.new_bookmark);
    }
    // A sealing that came to nothing leaves nothing to save.
    if (was_saved)
        m_host.set_saved(true);
}

// Returns the GBK text to sign, or nothing after showing the reason. The coverage is settled by
// falling through: first the selection, then the seal's cell, and the whole text when neither is
// offered or accepted. `choices` may already name a new bookmark when nothing is returned, which
// is why the caller cleans up.
std::optional<std::string> TextSealer::read_content(Choices& choices) {
    // Held until the function returns, because adding the bookmark further down edits the
    // document.
    ProtectionLift lift = lift_protection();
    if (!lift.ok()) {
        m_ui.ShowWarningBox("读取文档出错!");
        return std::nullopt;
    }
    SEAL_LOG("读取文档内容Begin!");
    const auto text = m_host.document_text();
    if (!text) {
        m_ui.ShowErrorBox(kContentReadError);
        return std::nullopt;
    }
    SEAL_LOG("读取文档内容end!");
    // A document of nothing but blanks and paragraph ends, such as "\r\r", counts as empty and is
    // not sealed.
    if (platform::trimmed(*text, " \t\r\n\v\f").empty()) {
        m_ui.ShowErrorBox("当前文档无内容!");
        return std::nullopt;
    }
    m_engine.SetProgress(5, kReading);

    SealOptions options;
    CallReadOptionsAdv(m_ui, options);
    choices.font_size = options.bSignFontSize != 0;
    choices.font_color = options.bSignFontColor != 0;
    choices.pic_info = options.bSignPicInfo != 0;
    // No answer to the note question counts as an empty note; the sealing goes on.
    if (options.bSignSupportMemo)
        choices.note = m_ui.ask_note(m_note).value_or(std::string());

    if (options.bSignSupportSelect && !m_host.selected_text().empty() &&
        m_ui.AskYesNo("发现文档中有选中内容，是否对选中内容签章?")) {
        // Picture information is switched off here and for a cell, as these seals cover text only.
        // `sign_type_text` then does not mention pictures either.
        choices.selection = true;
        choices.sign_type = kSelection;
        choices.pic_info = false;
    }
    // Shows the message and yields the empty result, so each failing step can leave in a single
    // return.
    const auto fail_reading = [&](const char* why) -> std::optional<std::string> {
        m_ui.ShowErrorBox(why);
        return std::nullopt;
    };
    std::string document;
    if (!choices.selection && options.bSignSupportCell) {
        const auto cell = m_host.seal_cell();
        if (cell && !content::GetBookmarkText(*cell).empty()) {
            m_host.collapse_selection();
            if (m_ui.AskYesNo(cell_question(content::GetSealCellContent(*cell, false, false)))) {
                choices.sign_type = kSealCell;
                choices.pic_info = false;
                m_host.collapse_selection();
                // Read anew after the answer: the first reading only served the question, and this
                // one, with the chosen formats, is what gets signed.
                const auto again = m_host.seal_cell();
                document = again ? content::GetSealCellContent(*again, choices.font_size, choices.font_color) : "";
                // Covers both a failed second reading and a cell without content, so `*again`
                // below is reached only when it holds a value.
                if (document.empty())
                    return fail_reading("警告:读取单元格内容出错!无法继续");
                document += content::GetHiddenRuns(*again) + content::GetShownRuns(*again);
            }
        }
    }
    if (choices.selection) {
        choices.bookmark_name = bookmark_name();
        // Recorded before the bookmark is added, so that `abandon_sealing` finds the name at every
        // later failure. A bookmark name "A" gives "A_sealing" until `commit_seal` renames it.
        choices.new_bookmark = choices.bookmark_name + kNewBookmarkSuffix;
        // Without its bookmark a selection seal would cover nothing at all.
        if (!m_host.AddBookmarkAtSelection(choices.new_bookmark))
            return fail_reading(kContentReadError);
        // Reads through the bookmark, not the selection, so what is signed is exactly what the
        // bookmark covers.
        const auto chars = m_host.bookmark_characters(choices.new_bookmark);
        if (!chars)
            return fail_reading(kContentReadError);
        // The place is signed with the text, so the same words in another paragraph or cell do not
        // give the same content.
        const auto place = m_host.bookmark_place(choices.new_bookmark);
        if (!place)
            return fail_reading(kContentReadError);
        document = content::bookmark_runs(*chars, choices.font_size, choices.font_color, false, Choices::version) +
                   content::GetHiddenRuns(*chars) + content::GetShownRuns(*chars) + content::kPlaceLabel +
                   platform::to_gbk(*place);
    } else if (choices.sign_type == kWholeText) {
        choices.text_box = true;
        m_host.collapse_selection();
        SEAL_LOG("读取文档格式内容Begin!");
        document = content::GetDocText(*text, m_host.character_count());
        // Needed even when neither size nor colour is signed: the hidden and shown texts at the
        // end are built from these characters.
        const auto chars = m_host.document_characters();
        if (!chars)
            return fail_reading(kContentReadError);
        if (choices.font_size || choices.font_color) {
            document += content::doc_runs(*chars, choices.font_size, choices.font_color, false, Choices::version,
                                          [&](int percent) { m_engine.SetProgress(percent, kReading); });
        }
        SEAL_LOG("读取文档格式内容End!");
        const auto inline_objects = m_host.inline_objects();
        const auto floating_objects = m_host.floating_objects();
        const auto comments = m_host.comments();
        // An empty list is fine, a missing one is not: going on would sign a document with a part
        // silently left out.
        if (!inline_objects || !floating_objects || !comments)
            return fail_reading(kContentReadError);
        // The labels are signed along with the data, so their spelling, "PICINTO" included, is
        // part of the format.
        if (choices.pic_info)
            document += ";PICINTO:" + content::GetShapesInfo(*inline_objects, *floating_objects, Choices::version);
        document += ";COMMENTSINFO:" + content::GetCommentsText(*comments);
        document += "\r\n<<TextBox>>" + content::GetTextBoxesContent(*inline_objects, *floating_objects,
                                                                     choices.font_color, choices.font_size);
        document += content::GetDocHiddenText(*chars, *inline_objects, *floating_objects, true) +
                    content::GetDocShownText(*chars, *inline_objects, *floating_objects, true);
    }
    // Added for all three kinds of coverage, with the label present even when the note is empty.
    return document + ";NOTEINFO:" + platform::to_gbk(choices.note);
}

// Runs only once the signature exists. The settings are set first because the tip and the stored
// properties are made from them; the picture and its size follow, then the store, and last the
// report and the protection.
void TextSealer::commit_seal(const Choices& choices, PixelSize old_size) {
    m_sign_text_box = choices.text_box;
    m_sign_font_color = choices.font_color;
    m_sign_font_size = choices.font_size;
    m_sign_bookmark = choices.selection;
    m_sign_pic_info = choices.pic_info;
    m_sign_type = choices.sign_type;
    m_note = choices.note;
    m_bookmark_name = choices.bookmark_name;
    if (!choices.new_bookmark.empty()) {
        // Renaming edits the document, so protection is lifted for the length of this block.
        ProtectionLift lift = lift_protection();
        // Should the name not pass over, the seal keeps the bookmark over what it signed under that bookmark's name.
        if (!m_host.RenameBookmark(choices.new_bookmark, choices.bookmark_name))
            m_bookmark_name = choices.new_bookmark;
    }
    m_version = Choices::version;
    m_view_state = choices.view_state;
    m_outcome = Outcome::kValid;

    m_host.SetScreenUpdating(false);
    m_picture.LoadPicture(m_engine.picture(), true, CPicMgr::kBar);
    const PixelSize size = m_picture.size();
    // Keeps the seal's centre in place when the picture changes size: from 100 by 100 to 160 by
    // 120 pixels it moves by -30 and -10.
    m_host.MoveSeal((old_size.width - size.width) / 2, (old_size.height - size.height) / 2);
    reset_display_size();
    CCOleControl::SetMovable(true);
    m_host.set_movable(true);
    m_host.SetScreenUpdating(true);
    m_system_info = m_host.version_text();
    // Comes after the settings, which `sign_type_text` reads, and before `store`, because the host
    // applies a new tip only with the next store.
    rebuild_tip(m_engine.GetTipHtml(m_note, sign_type_text(true) + " 签章"));
    m_result_text = "";
    store();

    report_sealing();
    SetShow();
    // Does nothing unless the registry value is 1. Protecting gives the document's seals their
    // size again, so this seal's size has to be settled by now.
    protect_automatically();
    m_result_shown = true;
    SEAL_LOG("完成签章（计时用）：");
}

void TextSealer::report_sealing() {
    m_engine.ReportSealing(seal_report::sign_log_description(m_sign_log_memo, m_host.GetDocFullName()));
}

// Old and new forms of a type share one wording, and an unknown type reads as the whole text. With
// `formats`, the signed formats are appended: a whole-text seal with colour and pictures gives
// "对文档文字内容、文字颜色、图片属性信息".
std::string TextSealer::sign_type_text(bool formats) const {
    std::string text;
    switch (m_sign_type) {
        case kWholeTextOld:
        case kWholeText: text = "对文档文字内容"; break;
        case kSelectionOld:
        case kSelection: text = "对原选定区域中文字内容"; break;
        case kSealCell: text = "对印章所在单元格中文字内容"; break;
        default: text = "对文档文字内容 "; break;
    }
    if (formats) {
        if (m_sign_font_size)
            text += "、文字大小";
        if (m_sign_font_color)
            text += "、文字颜色";
        if (m_sign_pic_info)
            text += "、图片属性信息";
    }
    return text;
}

}  // namespace eseal
