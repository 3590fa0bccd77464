// Verifying the seals of a workbook against its sheets as they now stand.

#include "eseal/debug_log.h"
#include "eseal/seal_report.h"
#include "grid_content.h"
#include "grid_internal.h"
#include "platform/text.h"

namespace eseal {
namespace {

/// Why a seal of an earlier release fails over cells that hold what its signature did not cover.
constexpr char kNotCoveredBefore[] = "\r\n此签章由早期版本制作，未涵盖所签单元格现有的格式：";

}  // namespace

void GridSealer::SelectAddressRange(const std::string& address) {
    if (const auto area = grid_content::parse_address(address))
        m_host.select(*area);
}

void GridSealer::SelectAddressFirstCell(const std::string& address) {
    if (const auto area = grid_content::parse_address(address))
        m_host.select({area->first_row, area->first_column, 1, 1});
}

std::optional<GridSealer::ReadContent> GridSealer::workbook_content() {
    const auto shapes_text = [&]() -> std::optional<std::string> {
        const auto shapes = m_host.shapes();
        return shapes ? std::optional(grid_content::ReadShapesText(*shapes, m_version)) : std::nullopt;
    };
    // Both forms from one reading of the cells: a seal of an earlier release signed the second.
    const auto both = [](const GridRange& range, const auto& read, const std::string& tail) {
        return ReadContent{read(range, grid_content::Form::kDrawn) + tail,
                           read(range, grid_content::Form::kEarlier) + tail, range.uncovered};
    };
    const auto sheet = [](const GridRange& used, grid_content::Form form) {
        return grid_content::ReadSheetContent(used, form);
    };
    const std::string note = ";NOTEINFO:" + platform::to_gbk(m_note);
    switch (m_sign_type) {
        case kAllTextCells: {
            const auto used = m_host.used_range();
            const auto shapes = shapes_text();
            if (!used || !shapes)
                return std::nullopt;
            return both(*used, sheet, ";PICINTO:" + *shapes + note);
        }
        case kSealedRange: {
            const auto area = m_sign_bookmark ? grid_content::parse_address(m_bookmark) : std::nullopt;
            const auto range = area ? m_host.range(*area) : std::nullopt;
            if (!range)
                return ReadContent{note, note, {}};
            SelectAddressRange(m_bookmark);
            return both(
                *range,
                [](const GridRange& r, grid_content::Form form) { return grid_content::ReadRangeText(r, form).text; },
                note);
        }
        default: {
            const auto used = m_host.used_range();
            if (!used)
                return std::nullopt;
            // The shapes of an earlier release's seal are checked against its digest.
            const auto shapes = shapes_text();
            if (!shapes || !grid_content::CheckShapesHash(*shapes, m_pic_hash))
                return std::nullopt;
            return both(*used, sheet, {});
        }
    }
}

bool GridSealer::verify_content(const std::string& content) {
    const std::string block = grid_content::signed_content(content);
    SEAL_LOG("验证原文：");
    if (debug_log_enabled())
        SEAL_LOG(platform::from_gbk(block));
    return m_engine.VerifyData(block, m_engine.signature_text(), true);
}

int GridSealer::VerifySeal() {
    set_shown(true);
    m_not_covered.clear();
    if (m_engine.signature_text().empty())
        return 0;
    const bool was_saved = m_host.IsWorkbookSaved();
    bool valid = false;
    // A seal that cannot be checked now is a failed one: it must not keep the outcome of an earlier check.
    if (!m_engine.GetSignedContent().empty()) {
        ProtectionLift lift = lift_protection();
        // A password that no longer lifts the protection still leaves the sheet readable; only a workbook whose
        // password no seal knows cannot be checked.
        if (!lift.ok() && m_password.empty()) {
            m_ui.ShowWarningBox(kReadError);
        } else if (const auto content = workbook_content()) {
            valid = verify_content(content->drawn);
            // A seal of an earlier release vouches only for what its form covered: it holds where the cells hold
            // nothing else that could change what they show.
            if (!valid && content->earlier != content->drawn && verify_content(content->earlier)) {
                valid = content->uncovered.empty();
                m_not_covered = content->uncovered;
            }
        }
    }
    show_outcome(valid);
    if (m_host.IsWorkbookSaved() != was_saved)
        m_host.set_saved(was_saved);
    return valid ? 1 : 0;
}

void GridSealer::show_outcome(bool valid) {
    if (m_picture.NeedsReload(valid) || m_picture.picture_file() != m_engine.picture()) {
        m_picture.SetRedrawFlags(true, true);
        if (!m_picture.LoadPicture(m_engine.picture(), valid, CPicMgr::kBar) && !valid)
            m_picture.MarkInvalid(CPicMgr::kBar);
        if (m_display.percent == 100)
            reset_display_size();
    }
    if (!valid && m_picture.GetState() != CPicMgr::kInvalid)
        m_picture.MarkInvalid(CPicMgr::kBar);
    set_tip_text(valid ? m_engine.GetTipHtml(m_note, sign_type_tip()) : kChangedTip);
    m_outcome = valid ? Outcome::kValid : Outcome::kInvalid;
    m_result_text = result_message() + (m_not_covered.empty() ? "" : kNotCoveredBefore + m_not_covered) +
                    (valid ? "\r\n签章验证成功!" : "\r\n签章验证失败!!");
    store();
}

std::string GridSealer::sign_type_tip() const {
    // A seal of an earlier release says nothing of what it covers.
    switch (m_sign_type) {
        case kAllTextCells: return kAllCellsText;
        case kSealedRange: return kRangeText;
        default: return {};
    }
}

std::string GridSealer::sign_type_line() const {
    return std::string("\r\n签章类型：") + (m_sign_type == kSealedRange ? kRangeText : kAllCellsText);
}

std::string GridSealer::result_message() {
    return "签章人：" + m_engine.GetSignerName(true) + "\r\n签章时间：" + m_engine.GetSignTimeText() + sign_type_line();
}

short GridSealer::VerifyESeal() {
    VerifySeal();
    return GetState();
}

void GridSealer::verify_with_boxes() {
    if (VerifySeal() == 1)
        m_ui.ShowInfoBox(result_message() + "\r\n\r\n签章验证成功，文档有效!");
    else
        m_ui.ShowErrorBox("工作表文档无效，签章验证失败!");
    if (m_sign_type == kSealedRange)
        SelectAddressFirstCell(m_bookmark);
}

std::string GridSealer::WorkbookReport() {
    int seals = 0;
    int valid = 0;
    int failed = 0;
    std::string body;
    for (GridSealer* seal : seals_of_document()) {
        seal->VerifySeal();
        if (seal->m_outcome == Outcome::kNone)
            continue;
        // Counted by the outcome itself: a signer's name may well hold the word for failure.
        ++seals;
        ++(seal->m_outcome == Outcome::kValid ? valid : failed);
        body += "\r\n\r\n" + seal->m_result_text;
    }
    if (seals == 0)
        return "文档中没有找到签章!";
    std::string report = seal_report::header(seals, valid, failed) + body;
    SEAL_LOG("打开文档验证结果：" + report);
    return report;
}

void GridSealer::VerifyDocAllESeal() {
    m_ui.ShowInfoBox(WorkbookReport());
}

bool GridSealer::BeginOpenTimeReport() {
    if (m_engine.signature_text().empty() || open_time_seal())
        return false;
    open_time_seal() = this;
    SEAL_LOG("SetTimer 12342");
    return true;
}

void GridSealer::FinishOpenTimeReport() {
    GridSealer* seal = open_time_seal();
    if (!seal)
        return;
    // The report stays due while its box is open, so that a workbook opened meanwhile gives no second one.
    seal->VerifyDocAllESeal();
    open_time_seal() = nullptr;
    SEAL_LOG("KillTimer 12342");
}

}  // namespace eseal
