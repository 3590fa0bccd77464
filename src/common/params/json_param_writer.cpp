#include "common/base64.h"
#include "common/json.h"
#include "common/json_param.h"
#include "json_object.h"
#include "platform/text.h"

namespace {

/// Longer than the Base64 of any path that people use; shorter than any document.
constexpr size_t kLongestLoggedPdfText = 400;

using std::to_string;

Json::Value write_sig_pos_json(const SignFieldInfo& position) {
    return json_object({
        {"SearchKeyWord", position.SearchKeyWord},
        {"KeyWordIndex", to_string(position.KeyWordIndex)},
        {"SignPage", to_string(position.SignPage)},
        {"AutoAdjustPos", to_string(position.AutoAdjustPos)},
        {"OffsetX", to_string(position.OffsetX)},
        {"OffsetY", to_string(position.OffsetY)},
        {"SigLeft", to_string(position.SigLeft)},
        {"SigBottom", to_string(position.SigBottom)},
        {"SigWidth", to_string(position.SigWidth)},
        {"SigHeight", to_string(position.SigHeight)},
        {"bSearchAll", position.bSearchAll},
    });
}

Json::Value write_pen_attr_json(const PenAttributes& pen) {
    return json_object({{"PenColor", pen.PenColor}, {"PenWidth", to_string(pen.PenWidth)}});
}

Json::Value write_id_card_json(const IdentityCard& card) {
    return json_object({{"IDType", to_string(card.IDType)}, {"IDNumber", card.IDNumber}});
}

Json::Value write_in_pdf_json(const InputPdf& pdf) {
    return json_object({{"PDF", pdf.PDF}, {"isName", to_string(pdf.isName)}});
}

Json::Value write_sig_setting_json(const SigSetting& setting) {
    const DialogLocation& dialog = setting.SignDlgLocation;
    Json::Value object = json_object({
        {"Name", setting.Name},
        {"SigAlpha", setting.SigAlpha},
        {"SigPos", write_sig_pos_json(setting.SigPos)},
        {"PenAttr", write_pen_attr_json(setting.PenAttr)},
        {"IDCard", write_id_card_json(setting.IDCard)},
        {"SignDlgLocation", json_object({{"Left", dialog.Left}, {"Top", dialog.Top}, {"Width", dialog.Width}})},
    });
    for (const CaptureMediaItem& item : setting.CaptureMedia)
        object["CaptureMedia"].append(
            json_object({{"Type", item.Type}, {"SubType", item.SubType}, {"IsName", item.IsName}}));
    for (const ExternalMediaItem& item : setting.ExternalMedia)
        object["ExternalMedia"].append(json_object(
            {{"Type", item.Type}, {"SubType", item.SubType}, {"Hash", item.Hash}, {"Position", item.Position}}));
    return object;
}

std::string length_of(std::string_view text) {
    return "<" + to_string(text.size()) + " bytes>";
}

bool is_private(std::string_view key, std::string_view text) {
    return key == "IDNumber" || key == "CardID" ? !text.empty() : key == "PDF" && text.size() > kLongestLoggedPdfText;
}

void mask(Json::Value& value) {
    for (auto member = value.begin(); member != value.end(); ++member) {
        if (member->isObject() || member->isArray())
            mask(*member);
        else if (const std::string text = member->asString(); is_private(member.name(), text))
            *member = length_of(text);
    }
}

}  // namespace

Json::Value write_server_json(const ServerOptions& server) {
    return json_object({
        {"IsSync", server.IsSync},
        {"EMail", server.EMail},
        {"ServerSig", json_object({{"IsSig", server.ServerSig.IsSig}, {"SigTid", server.ServerSig.SigTid}})},
    });
}

Json::Value write_request_echo(const JsonParam& param) {
    const OutputPlace& output = param.OutFilePath;
    Json::Value object = json_object({
        {"Version", param.Version},
        {"DocID", param.DocID},
        {"SubmitDoc", to_string(param.SubmitDoc)},
        {"ClientSign", to_string(param.ClientSign)},
        {"GetSignImage", to_string(param.GetSignImage)},
        {"GetResult", to_string(param.GetResult)},
        {"ScrollRange", to_string(param.ScrollRange)},
        {"PopAndClose", to_string(param.PopAndClose)},
        {"MHQOpenPos", to_string(param.MHQOpenPos)},
        {"InPDF", write_in_pdf_json(param.InPDF)},
        {"OutPDF", to_string(param.OutPDF)},
        {"Server", write_server_json(param.Server)},
        {"IsDelete", param.IsDelete},
        {"GetPDFImage", to_string(param.GetPDFImage)},
        {"ExtScrLocation", json_object({{"Left", param.ExtScrLocation.Left}, {"Top", param.ExtScrLocation.Top}})},
        {"OutFilePath", json_object({{"Path", base64_encode(output.Path)}, {"BaseName", output.BaseName}})},
    });
    for (const SigSetting& setting : param.SigSettings)
        object["SigSetting"].append(write_sig_setting_json(setting));
    return object;
}

std::string json_param_to_string(const JsonParam& param) {
    return json::write_compact(write_request_echo(param));
}

std::string masked_parameters(std::string_view text) {
    auto root = json::read_utf8(platform::from_utf8_or_gbk(text));
    if (!root || !root->isObject())
        return length_of(text);
    mask(*root);
    return std::string(platform::trimmed(json::write_compact_utf8(*root)));
}
