#include "framework/sign_request.h"

#include "common/log.h"

namespace {

/// Wraps round: the numbers come from a web page, and may be unset.
int sum(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

FieldRect rect_of(const SigSetting* setting) {
    if (!setting)
        return {};
    const SignFieldInfo& at = setting->SigPos;
    return {at.SigLeft, at.SigBottom, sum(at.SigLeft, at.SigWidth), sum(at.SigBottom, at.SigHeight)};
}

}  // namespace

const SigSetting* SignRequest::setting_of(int index) const {
    if (index >= 0 && std::cmp_less(index, sign_fields.size()))
        return &sign_fields[index];
    if (sign_fields.empty() && param.SigSettings.size() == 1 && !param.SigSettings.front().SigPos.bSearchAll)
        return &param.SigSettings.front();
    return nullptr;
}

const SigSetting* SignRequest::setting_or_warn(int index, const char* warning) const {
    const SigSetting* setting = setting_of(index);
    if (!setting)
        QZ_LOG(kWarn) << warning;
    return setting;
}

int SignRequest::get_sig_alpha(int index) const {
    const SigSetting* setting = setting_or_warn(index, "no sigalpha setting, using default value");
    return setting ? setting->SigAlpha : m_config.SigAlpha;
}

std::string SignRequest::get_sig_name(int index) const {
    const SigSetting* setting = setting_or_warn(index, "no sig name setting, using empty value");
    return setting ? setting->Name : "";
}

int SignRequest::get_sig_width(int index) const {
    const SigSetting* setting = setting_or_warn(index, "no sig width setting, using default value");
    return setting ? setting->SigPos.SigWidth : m_config.w;
}

int SignRequest::get_sig_height(int index) const {
    const SigSetting* setting = setting_or_warn(index, "no sig height setting, using default value");
    return setting ? setting->SigPos.SigHeight : m_config.h;
}

int SignRequest::get_sig_page(int index) const {
    const SigSetting* setting = setting_or_warn(index, "get sig page failed, using default value");
    return setting ? setting->SigPos.SignPage : m_config.SignPage;
}

FieldRect SignRequest::get_sig_crect(int index) const {
    return rect_of(setting_or_warn(index, "convert to crect failed, using default value"));
}

PDFRect SignRequest::get_sig_pdf_rect(int index) const {
    const FieldRect rect = rect_of(setting_or_warn(index, "convert to pdf rect failed, using default value"));
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

PenAttributes SignRequest::get_sig_pen_attr(int index) const {
    const SigSetting* setting = setting_of(index);
    return setting ? setting->PenAttr : PenAttributes{};
}
