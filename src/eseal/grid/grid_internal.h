#pragma once

#include "eseal/grid_sealer.h"

namespace eseal {

/// Lifts the workbook's protection for as long as it lives, with the password of the workbook's seals, and puts it
/// back afterwards.
class GridSealer::ProtectionLift {
public:
    /// `ok()` is false when the workbook is protected and no seal knows its password, or the password does not lift
    /// it; nothing is touched then.
    explicit ProtectionLift(GridSealer& sealer);
    ~ProtectionLift() { restore(); }
    ProtectionLift(const ProtectionLift&) = delete;
    ProtectionLift& operator=(const ProtectionLift&) = delete;

    bool ok() const { return m_ok; }
    bool lifted() const { return m_lifted; }
    /// Protects the workbook again when it was lifted here and nobody protected it since.
    void restore();
    /// Leaves the protection off: the caller has decided what follows.
    void release() { m_lifted = false; }

private:
    GridSealer& m_sealer;
    bool m_ok = true;
    bool m_lifted = false;
};

/// The seal whose workbook gives the open-time report, while that is due.
GridSealer*& open_time_seal();

constexpr char kReadError[] = "读取文档出错!";
constexpr char kChangedTip[] = "签章验证失败! 文档已被改变!";
constexpr char kAllCellsText[] = "对所有文字单元格签章";
constexpr char kRangeText[] = "对原选定区域签章";

}  // namespace eseal
