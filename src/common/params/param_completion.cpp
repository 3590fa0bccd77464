#include "common/param_completion.h"

#include "common/log.h"

namespace {

void fill(int& member, int value) {
    if (member == kUnset)
        member = value;
}

void complete_sig_setting(SigSetting& setting, const AppConfig& config) {
    fill(setting.SigAlpha, config.SigAlpha);
    complete_sig_pos(setting.SigPos, config);
    DialogLocation& location = setting.SignDlgLocation;
    if (location.Left == kUnset || location.Top == kUnset || location.Width <= 0)
        location = {config.SignDlgLeft, config.SignDlgTop, config.SignDlgWidth};
}

void complete_options(JsonParam& param, const AppConfig& config) {
    fill(param.GetSignImage, 0);
    fill(param.ScrollRange, config.ScrollRange);
    fill(param.PopAndClose, config.PopAndClose);
    fill(param.MHQOpenPos, config.MHQOpenPos);
    QZ_LOG(kInfo) << "merge_appconfig_to_jsonparam() json parameter = "
                  << masked_parameters(json_param_to_string(param));
}

}  // namespace

void complete_sig_pos(SignFieldInfo& position, const AppConfig& config) {
    if (position.SearchKeyWord.empty()) {
        position.SearchKeyWord = config.SearchKeyWord;
        position.KeyWordIndex = config.KeyWordIndex;
        position.OffsetX = config.OffsetX;
        position.OffsetY = config.OffsetY;
    } else if (position.KeyWordIndex == 0 || position.KeyWordIndex == kUnset) {
        position.KeyWordIndex = 1;
    }
    if (position.SignPage == kUnset) {
        position.SignPage = config.SignPage;
        position.SigLeft = config.l;
        position.SigBottom = config.b;
    }
    fill(position.SigWidth, config.w);
    fill(position.SigHeight, config.h);
    fill(position.OffsetX, 0);
    fill(position.OffsetY, 0);
}

void merge_appconfig_to_jsonparam(JsonParam& param, const AppConfig& config) {
    if (param.SigSettings.empty())
        param.SigSettings.emplace_back();
    for (SigSetting& setting : param.SigSettings)
        complete_sig_setting(setting, config);
    complete_options(param, config);
}

void init_jsonparam_from_appconfig(JsonParam& param, const AppConfig& config) {
    complete_sig_setting(param.SigSettings.emplace_back(), config);
    complete_options(param, config);
}
