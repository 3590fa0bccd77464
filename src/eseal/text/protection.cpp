// Protecting a sealed document against editing. The protection deters; the signature is what detects a change.

#include "eseal/protected_password.h"
#include "sealer_internal.h"

namespace eseal {

bool TextSealer::protect_document(const std::string& password) {
    if (!m_host.SetDocProtection(password, true))
        return false;
    // Protecting puts the document's text into a section, and the word processor lays a seal in a table cell out anew,
    // squeezed into the cell's line: each seal of the document is given its size again.
    for (TextSealer* seal : seals_of_document())
        seal->resize_to_redraw();
    return true;
}

bool TextSealer::ProtectDoc(const std::string& password) {
    if (m_host.IsDocProtected())
        return false;
    set_password_for_all(password);
    return protect_document(password);
}

bool TextSealer::UnprotectDoc(const std::string& password) {
    if (!m_host.IsDocProtected() || !m_host.SetDocProtection(password, false))
        return false;
    clear_password_for_all();
    return true;
}

bool TextSealer::SetProtectPassword(const std::string& password) {
    if (!m_host.IsDocProtected())
        return false;
    set_password_for_all(password);
    return true;
}

void TextSealer::toggle_protection() {
    if (!m_engine.CheckStoredOwner())
        return;
    if (m_host.IsDocProtected()) {
        // The document's password, which any of its seals may hold; without one, the configured password.
        m_password = document_password();
        const std::string password = m_password.empty() ? protected_password::configured() : m_password;
        if (m_host.SetDocProtection(password, false)) {
            clear_password_for_all();
            m_ui.ShowInfoBox("文档保护解除成功!");
        } else {
            m_ui.ShowErrorBox("文档保护解除操作失败，可能密码错误!");
        }
        return;
    }
    const std::string password = protected_password::configured();
    set_password_for_all(password);
    if (protect_document(password))
        m_ui.ShowInfoBox("设置文档保护成功!");
    else
        m_ui.ShowErrorBox("设置文档保护操作失败，可能当前状态无法进行文档保护!");
}

void TextSealer::protect_automatically() {
    if (CSignUtil::GetRegDword("AutoProtectDocument") != 1)
        return;
    const std::string configured = protected_password::configured();
    if (!m_host.IsDocProtected()) {
        protect_document(configured);
    } else {
        // Exactly: a password that differs only in case would stay on the document while every seal stored the
        // configured one, and nobody could lift it again.
        const std::string current = document_password();
        if (current != configured && m_host.SetDocProtection(current, false))
            protect_document(configured);
    }
    set_password_for_all(configured);
}

}  // namespace eseal
