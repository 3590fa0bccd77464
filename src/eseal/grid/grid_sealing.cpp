// Sealing a sheet: reading its cells and drawing objects and signing them with the key.

#include "eseal/debug_log.h"
#include "eseal/progress_window.h"
#include "eseal/protected_password.h"
#include "eseal/seal_report.h"
#include "grid_content.h"
#include "grid_internal.h"
#include "platform/text.h"

namespace eseal {
namespace {

constexpr char kPreparing[] = "正在进行签章准备....";
constexpr char kReading[] = "正在读取文档内容....";

}  // namespace

void GridSealer::SignESeal() {
    ProgressWindow progress(m_engine);
    m_engine.SetProgress(0, kPreparing);
    if (m_engine.Login() != 0 || m_engine.CheckOwner() < 0)
        return;

    ProtectionLift lift = lift_protection();
    // A known password that the spreadsheet refuses leaves the sheet protected but readable: it is sealed as it stands.
    if (!lift.ok() && m_password.empty()) {
        m_ui.ShowWarningBox(kReadError);
        return;
    }
    SEAL_LOG("开始签章（计时用）：");
    m_engine.SetProgress(0, kPreparing);
    m_engine.SetProgress(0, kReading);

    const auto used = m_host.used_range();
    if (!used) {
        lift.restore();
        m_ui.ShowErrorBox(kReadError);
        return;
    }
    const std::string sheet = grid_content::ReadSheetContent(*used);
    if (sheet.empty()) {
        lift.restore();
        SEAL_LOG("当前工作表无数据内容!");
        m_ui.ShowErrorBox("当前工作表无数据内容!");
        return;
    }
    const auto shapes = m_host.shapes();
    if (!shapes) {
        lift.restore();
        m_ui.ShowErrorBox(kReadError);
        return;
    }
    // A sealing always covers every text cell, in the newest content version, without a note.
    const std::string content = grid_content::signed_content(
        sheet + ";PICINTO:" + grid_content::ReadShapesText(*shapes, kContentVersion) + ";NOTEINFO:");
    SEAL_LOG("签名原文：");
    if (debug_log_enabled())
        SEAL_LOG(platform::from_gbk(content));
    if (m_engine.Sign(content, grid_content::signed_content({})) <= 0) {
        lift.restore();
        return;
    }

    // Only a made seal takes over the new choices: a failed re-seal leaves the old one whole.
    m_sign_type = kAllTextCells;
    m_sign_bookmark = false;
    m_bookmark.clear();
    m_note.clear();
    m_version = kContentVersion;
    m_ver_riverton_sim = 0;
    m_outcome = Outcome::kValid;
    m_result_text.clear();

    m_engine.ReportSealing(seal_report::sign_log_description(m_sign_log_memo, m_host.GetWorkbookFullName()));
    m_picture = CPicMgr();
    m_picture.LoadPicture(m_engine.picture(), true, CPicMgr::kBar);
    reset_display_size();
    SetMovable(true);
    set_tip_text(m_engine.GetTipHtml(m_note, kAllCellsText));
    store();

    const bool lifted = lift.lifted();
    lift.release();
    protect_after_sealing(lifted);
    SEAL_LOG("完成签章（计时用）：");
}

void GridSealer::protect_after_sealing(bool lifted) {
    if (CSignUtil::GetRegDword("AutoProtectDocument") == 1) {
        const std::string configured = protected_password::configured();
        bool done = false;
        if (!m_host.IsWorkbookProtected()) {
            done = m_host.set_workbook_protection(configured, true);
        } else {
            // Exactly: a password that differs only in case would stay on the workbook while every seal stored the
            // configured one, and nobody could lift it again.
            const std::string current = document_password();
            done = current == configured ||
                   (m_host.set_workbook_protection(current, false) && m_host.set_workbook_protection(configured, true));
        }
        // The seals keep the password that really protects the workbook.
        if (done)
            set_password_for_all(configured);
        return;
    }
    if (lifted && !m_host.IsWorkbookProtected()) {
        const std::string password = document_password();
        if (!password.empty())
            m_host.set_workbook_protection(password, true);
    }
}

}  // namespace eseal
