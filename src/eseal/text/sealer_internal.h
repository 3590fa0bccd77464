#pragma once

#include "eseal/text_sealer.h"

namespace eseal {

/// Texts of the seal line that several steps show.
constexpr char kReadError[] = "警告:读取文档出错!";
constexpr char kContentReadError[] = "读取文档内容出错!";
constexpr char kUnchangedTip[] = "签章验证失败! 文档已被改变!";

}  // namespace eseal
