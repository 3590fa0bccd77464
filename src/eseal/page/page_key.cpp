// What a web page may ask of the user's key and certificate.

#include "eseal/page_sealer.h"
#include "eseal/settings.h"
#include "platform/text.h"

namespace eseal {
namespace {

/// Each entry of the user list holds one of these between its name and its container.
constexpr std::string_view kUserSeparator = "||";

int count_users(std::string_view list) {
    int count = 0;
    for (size_t at = list.find(kUserSeparator); at != std::string_view::npos;
         at = list.find(kUserSeparator, at + kUserSeparator.size()))
        ++count;
    return count;
}

}  // namespace

bool PageSealer::IsKeyReady() {
    const auto list = m_engine.library().user_list();
    return list && count_users(*list) > 0;
}

std::string PageSealer::GetCerOID() {
    if (m_engine.Login() != 0)
        return {};
    const auto certificate = m_engine.library().export_certificate(m_engine.container());
    if (!certificate)
        return {};
    const std::string arc = Settings::load().ownerOidArc;
    const std::string oids[] = {kOwnerIdOids.standard, arc + kOwnerIdOids.below_arc, kEntityIdOids.standard,
                                arc + kEntityIdOids.below_arc};
    for (const std::string& oid : oids)
        if (auto value = m_engine.library().certificate_extension(*certificate, oid); value && !value->empty())
            return platform::to_gbk(*value);
    return {};
}

std::string PageSealer::GetCerInfo(int item) {
    if (m_engine.Login() != 0)
        return {};
    const auto certificate = m_engine.library().export_certificate(m_engine.container());
    const auto info = certificate ? m_engine.library().certificate_info(*certificate, item) : std::nullopt;
    return info ? platform::to_gbk(*info) : std::string();
}

}  // namespace eseal
