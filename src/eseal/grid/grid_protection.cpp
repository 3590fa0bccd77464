// Protecting a sealed workbook against editing. The protection deters; the signature is what detects a change.

#include "eseal/protected_password.h"
#include "grid_internal.h"

namespace eseal {

void GridSealer::protect(const std::string& password, bool whole_workbook) {
    const bool ok = whole_workbook ? m_host.set_workbook_protection(password, true) : m_host.protect_sheet(password);
    // Stored only once the spreadsheet has taken it: a refused password would otherwise replace the one that works.
    if (ok)
        set_password_for_all(password);
}

void GridSealer::ProtectSheet(const std::string& password) {
    protect(password, false);
}

void GridSealer::ProtectAll(const std::string& password) {
    protect(password, true);
}

void GridSealer::toggle_protection() {
    if (!m_engine.CheckStoredOwner())
        return;
    if (m_host.IsWorkbookProtected()) {
        const std::string password = m_password.empty() ? protected_password::configured() : m_password;
        if (m_host.set_workbook_protection(password, false)) {
            clear_password_for_all();
            m_ui.ShowInfoBox("文档保护解除成功!");
        } else {
            m_ui.ShowErrorBox("操作失败!");
        }
        return;
    }
    const std::string configured = protected_password::configured();
    if (m_host.set_workbook_protection(configured, true)) {
        set_password_for_all(configured);
        m_ui.ShowInfoBox("设置文档保护成功!");
    } else {
        m_ui.ShowErrorBox("操作失败!");
    }
}

}  // namespace eseal
