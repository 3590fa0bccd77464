#pragma once

#include "eseal/text_sealer.h"

namespace eseal {

/// Lifts the document's protection for as long as it lives, with the password of the document's seals, and puts it
/// back afterwards.
class TextSealer::ProtectionLift {
public:
    /// `ok()` is false when the document is protected and no seal knows its password; nothing is touched then.
    explicit ProtectionLift(TextSealer& sealer);
    ~ProtectionLift() { restore(); }
    ProtectionLift(const ProtectionLift&) = delete;
    ProtectionLift& operator=(const ProtectionLift&) = delete;

    bool ok() const { return m_ok; }
    /// Protects the document again when it was lifted here and nobody protected it since.
    void restore();

private:
    TextSealer& m_sealer;
    bool m_ok = true;
    bool m_lifted = false;
};

/// Texts of the seal line that several steps show.
constexpr char kReadError[] = "警告:读取文档出错!";
constexpr char kContentReadError[] = "读取文档内容出错!";
constexpr char kUnchangedTip[] = "签章验证失败! 文档已被改变!";

}  // namespace eseal
