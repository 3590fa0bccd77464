// Only its owner may re-seal, move or remove a seal. An owner is known by three names and not by a key, so that a
// renewed certificate still owns the seals of the old one.

#include "common/base64.h"
#include "eseal/settings.h"
#include "eseal/sign_util.h"
#include "platform/text.h"

namespace eseal {

// The comparison is memberwise, so two owners are the same only when all three names agree
// exactly.
struct CSignUtil::Owner {
    std::string owner_id;
    std::string entity_id;
    std::string common_name;

    bool operator==(const Owner&) const = default;
};

std::optional<CSignUtil::Owner> CSignUtil::owner_of(ByteView certificate, EmptyValue empty) {
    // An extension can be present and yet empty. kCounts accepts that as a value, while kIsMissing
    // treats it as absent, which also sends `identifier` on to the second extension.
    const auto usable = [&](const std::optional<std::string>& value) {
        return value && (empty == EmptyValue::kCounts || !value->empty());
    };
    const std::string arc = Settings::load().ownerOidArc;
    const auto identifier = [&](const IdentifierOids& oids) {
        const auto value = library().certificate_extension(certificate, oids.standard);
        // With an arc of "1.2.3" the second owner extension is "1.2.3.2.1.1.1". Its value is not
        // tested here but with the others below.
        return usable(value) ? value : library().certificate_extension(certificate, arc + oids.below_arc);
    };

    const auto owner_id = identifier(kOwnerIdOids);
    const auto entity_id = identifier(kEntityIdOids);
    const auto common_name = library().certificate_info(certificate, zrq::kCertSubjectName);
    // One missing name is enough to give no owner, so a partly known owner is never compared.
    if (!usable(owner_id) || !usable(entity_id) || !usable(common_name))
        return std::nullopt;
    return Owner{*owner_id, *entity_id, *common_name};
}

std::optional<CSignUtil::Owner> CSignUtil::owner_of_seal(std::string_view signature_text, EmptyValue empty) {
    const auto fields = SplitSignature(signature_text);
    const auto owner = fields ? owner_of(base64_decode_prefix(fields->certificate), empty) : std::nullopt;
    return owner ? owner : fail_untold("无法确定该签章的所有者！");
}

// Needs the container that Login has chosen. The user's names are read with the same `empty` rule
// as the seal's, since otherwise equal certificates could give different results.
bool CSignUtil::user_is(const Owner& owner, EmptyValue empty, const std::string& caption) {
    const auto certificate = library().export_certificate(m_container);
    const auto user = certificate ? owner_of(*certificate, empty) : std::nullopt;
    if (!user) {
        fail_untold("无法读取当前用户证书的身份信息！");
        return false;
    }
    // Anyone can write the three names into a certificate of their own.
    if (!vouched_for(*certificate, m_clock.now(), "logged-in user")) {
        fail_untold("当前用户的证书不是由受信任的机构颁发的！");
        return false;
    }
    // This box tells the user why, so no untold reason is remembered and ShowUntoldFailure stays
    // silent.
    if (*user != owner) {
        const std::string& name = owner.common_name;
        m_ui.show_box({BoxIcon::kWarning, "该签章所有者为“" + name + "”,只有" + name + "可以执行该操作!", caption});
    }
    return *user == owner;
}

int CSignUtil::CheckOwner() {
    // Drops the reason of an earlier check, which would otherwise be shown for this one.
    m_untold_failure.clear();
    if (m_signature_text.empty())
        return 0;
    const auto owner = owner_of_seal(m_signature_text, EmptyValue::kCounts);
    return owner && user_is(*owner, EmptyValue::kCounts, "电子签章") ? 0 : -1;
}

bool CSignUtil::CheckOwnerWithLogin(std::string_view signature_text) {
    m_untold_failure.clear();
    if (signature_text.empty())
        return true;
    const auto owner = owner_of_seal(signature_text, EmptyValue::kIsMissing);
    // The seal's owner is read before the login, so a damaged text fails without a certificate
    // dialog. The key signs last, once the names match: a certificate alone does not show that the
    // user holds its private key. Only the success of that signature matters.
    return owner && Login() == 0 && user_is(*owner, EmptyValue::kIsMissing, kSealCaption) &&
           sign_with_key(platform::to_gbk(m_container));
}

}  // namespace eseal
