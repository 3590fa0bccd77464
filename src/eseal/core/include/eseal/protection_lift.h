#pragma once

#include <functional>
#include <string>
#include <utility>

namespace eseal {

/// How a lift reaches a document's protection.
struct DocumentProtection {
    std::function<bool()> is_protected;
    /// Switches the protection on or off with the password; false when the host refuses.
    std::function<bool(const std::string& password, bool on)> set;
};

/// Lifts a document's protection for as long as it lives, with the password of the document's seals, and puts it back
/// afterwards.
class ProtectionLift {
public:
    /// `password` is the seal's own: when the document is protected it is set to `find_password()`, and protecting
    /// again uses whatever it holds by then. `ok()` is false when the document is protected and no seal knows its
    /// password, or the password does not lift it; nothing is touched then.
    ProtectionLift(DocumentProtection protection, std::string& password,
                   const std::function<std::string()>& find_password)
        : m_protection(std::move(protection)), m_password(password) {
        if (!m_protection.is_protected())
            return;
        m_password = find_password();
        m_lifted = !m_password.empty() && m_protection.set(m_password, false);
        m_ok = m_lifted;
    }
    ~ProtectionLift() { restore(); }
    ProtectionLift(const ProtectionLift&) = delete;
    ProtectionLift& operator=(const ProtectionLift&) = delete;

    bool ok() const { return m_ok; }
    bool lifted() const { return m_lifted; }
    /// Protects the document again when it was lifted here and nobody protected it since.
    void restore() {
        if (std::exchange(m_lifted, false) && !m_protection.is_protected())
            m_protection.set(m_password, true);
    }
    /// Leaves the protection off: the caller has decided what follows.
    void release() { m_lifted = false; }

private:
    DocumentProtection m_protection;
    std::string& m_password;
    bool m_ok = true;
    bool m_lifted = false;
};

}  // namespace eseal
