#pragma once

#include "eseal/grid_sealer.h"

namespace eseal {

/// The seal whose workbook gives the open-time report, while that is due.
GridSealer*& open_time_seal();

constexpr char kReadError[] = "读取文档出错!";
constexpr char kChangedTip[] = "签章验证失败! 文档已被改变!";
constexpr char kAllCellsText[] = "对所有文字单元格签章";
constexpr char kRangeText[] = "对原选定区域签章";

}  // namespace eseal
