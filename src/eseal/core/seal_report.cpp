/*
 * Words the summary of a verification and the description of a signing for the log.
 */
#include "eseal/seal_report.h"

#include "platform/text.h"

namespace eseal::seal_report {

std::string header(int seals, int valid, int failed) {
    if (seals == 0)
        return {};
    if (failed == 0 && valid == seals)
        return platform::formatted("文档中共有%d个签章!全部验证成功!\r\n", seals);
    if (valid == 0 && failed == seals)
        return platform::formatted("文档中共有%d个签章!全部验证失败!\r\n", seals);
    // Mixed results land here, as do counts that do not add up, such as 3 seals with 1 valid and 0
    // failed.
    return platform::formatted("文档中共有%d个签章!%d个签章验证成功，%d个签章验证失败!\r\n", seals, valid, failed);
}

std::string sign_log_description(const std::string& memo, const std::string& full_name) {
    if (!memo.empty())
        return memo;
    if (full_name.empty())
        return {};
    const size_t slash = full_name.find_last_of('/');
    // Only a forward slash separates folders: "a/b/c.doc" gives "c.doc".
    return "文档名称：" + (slash == std::string::npos ? full_name : full_name.substr(slash + 1));
}

}  // namespace eseal::seal_report
