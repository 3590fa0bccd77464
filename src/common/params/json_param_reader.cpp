// Pages match on the codes below, so each stands beside its key, even where two keys share one.

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/ini_parser.h"
#include "common/json_param.h"
#include "member_reader.h"
#include "platform/text.h"

namespace {

constexpr uint32_t kEmptyText = 0x0F010001;
constexpr uint32_t kNotJson = 0x0F010002;
constexpr uint32_t kBadPdf = 0x0F010012;
constexpr uint32_t kNoSigPos = 0x0F010023;
constexpr uint32_t kBadBaseName = 0x0F01004E;
constexpr uint32_t kExternalMediaNotArray = 0x0F010050;
constexpr uint32_t kSigSettingNotArray = 0x0F010055;

template <typename Record>
MemberReader::NestedReader into(Record& record, uint32_t (*read)(const Json::Value&, Record&)) {
    return [&record, read](const Json::Value& value) { return read(value, record); };
}

std::string decoded_path(std::string_view base64) {
    return platform::native_path(as_text(base64_decode(base64)));
}

/// Appends one item for each element, and stops with `code` at the first that `read` refuses.
template <typename Item, typename Read>
uint32_t parse_list(const Json::Value& array, std::string_view key, uint32_t code, std::vector<Item>& items,
                    Read read) {
    if (array.empty())
        QZ_LOG(kWarn) << "json \"" << key << "\" is not a string parameter";
    for (const Json::Value& element : array) {
        Item item;
        if (!std::invoke(read, item, element)) {
            QZ_LOG(kError) << "json \"" << key << "\"parse fail";
            return code;
        }
        items.push_back(std::move(item));
    }
    return 0;
}

uint32_t store_sent_pdf(ByteView content, InputPdf& pdf) {
    pdf.PDF = write_temp_file(content, kSentPdfPrefix, "pdf");
    if (content.empty() || !pdf.PDF.empty())
        return 0;
    QZ_LOG(kError) << "write input pdf to a temporary file failed";
    return kBadPdf;
}

uint32_t parse_in_pdf(const Json::Value& object, InputPdf& pdf) {
    MemberReader read(object);
    read.number_text("isName", pdf.isName, 0, 0x0F010010);
    const auto base64 = read.text("PDF", kBadPdf);
    if (!base64)
        return read.code();
    if (base64->empty())
        QZ_LOG(kWarn) << "input pdf content or name is empty";
    if (pdf.isName == 0)
        return store_sent_pdf(base64_decode(*base64), pdf);
    pdf.PDF = decoded_path(*base64);
    return 0;
}

uint32_t parse_pen_attr(const Json::Value& object, PenAttributes& pen) {
    MemberReader read(object);
    read.text("PenColor", pen.PenColor, 0x0F010020);
    read.number_text("PenWidth", pen.PenWidth, 0, 0x0F010020);
    return read.code();
}

uint32_t parse_ext_scr_location(const Json::Value& object, ScreenLocation& location) {
    MemberReader read(object);
    read.integer("Left", location.Left, 0x0F010038);
    read.integer("Top", location.Top, 0x0F010039);
    return read.code();
}

uint32_t parse_dlg_location(const Json::Value& object, DialogLocation& location) {
    MemberReader read(object);
    read.integer("Left", location.Left, 0x0F01003A);
    read.integer("Top", location.Top, 0x0F01003B);
    read.integer("Width", location.Width, 0x0F01003C);
    return read.code();
}

uint32_t parse_out_file_path(const Json::Value& object, OutputPlace& place) {
    MemberReader read(object);
    if (const auto base64 = read.text("Path", 0x0F01004D))
        place.Path = decoded_path(*base64);
    const auto name = read.text("BaseName", kBadBaseName);
    if (!name)
        return read.code();
    if (!name->empty() && !platform::is_one_path_component(*name)) {
        QZ_LOG(kError) << "json \"BaseName\" is not a file name";
        return kBadBaseName;
    }
    place.BaseName = *name;
    return 0;
}

uint32_t parse_id_card(const Json::Value& object, IdentityCard& card) {
    MemberReader read(object);
    read.number_text("IDType", card.IDType, 0, 0x0F010018);
    read.text("IDNumber", card.IDNumber, 0x0F010019);
    return read.code();
}

uint32_t parse_server_sig(const Json::Value& object, ServerSignature& signature) {
    MemberReader read(object);
    read.text("IsSig", signature.IsSig, 0x0F01001F);
    read.text("SigTid", signature.SigTid, 0x0F010020);
    return read.code();
}

uint32_t parse_server(const Json::Value& object, ServerOptions& server) {
    MemberReader read(object);
    read.text("IsSync", server.IsSync, 0x0F01001C);
    read.text("EMail", server.EMail, 0x0F01001D);
    read.object("ServerSig", 0x0F01001D, into(server.ServerSig, parse_server_sig));
    return read.code();
}

uint32_t parse_capture_media(const Json::Value& array, std::vector<CaptureMediaItem>& items) {
    return parse_list(array, "CaptureMedia", 0x0F010032, items, &CaptureMediaItem::parse);
}

void read_sig_alpha(MemberReader& read, int& alpha) {
    if (const Json::Value& value = read.peek("SigAlpha"); is_json_integer(value))
        alpha = value.asInt();
    else
        read.number_text("SigAlpha", alpha, 100, 0x0F01000C);
}

uint32_t parse_sig_setting(const Json::Value& object, SigSetting& setting) {
    MemberReader read(object);
    read.text("Name", setting.Name, 0x0F010005);
    read.object("IDCard", 0x0F010017, into(setting.IDCard, parse_id_card));
    if (read.code() == 0 && read.peek("SigPos").isNull()) {
        QZ_LOG(kError) << "json \"SigPos\" is null";
        return kNoSigPos;
    }
    read.object("SigPos", 0x0F010015, into(setting.SigPos, parse_sig_pos));
    if (const Json::Value& all = json::member(read.peek("SigPos"), "bSearchAll"); all.isBool())
        setting.SigPos.bSearchAll = all.asBool();
    read_sig_alpha(read, setting.SigAlpha);
    read.object("PenAttr", 0x0F010016, into(setting.PenAttr, parse_pen_attr));
    read.array("CaptureMedia", 0x0F010033, into(setting.CaptureMedia, parse_capture_media));
    read.object("SignDlgLocation", 0x0F010036, into(setting.SignDlgLocation, parse_dlg_location));
    read.array("ExternalMedia", 0x0F01004F, into(setting.ExternalMedia, parse_external_media));
    return read.code();
}

uint32_t parse_request(const Json::Value& object, JsonParam& param) {
    SigSetting& field = param.DefaultSigSetting;
    MemberReader read(object);
    read.text("Version", param.Version, 0x0F010034);
    read.text("DocID", param.DocID, 0x0F010003);
    read.text("Name", field.Name, 0x0F010005);
    read.flag_text("SubmitDoc", param.SubmitDoc, 0x0F010006);
    read.flag_text("ClientSign", param.ClientSign, 0x0F010007);
    read.flag_text("GetSignImage", param.GetSignImage, 0x0F010008, LogLevel::kWarn);
    read.flag_text("GetResult", param.GetResult, 0x0F010009);
    read.number_text("ScrollRange", param.ScrollRange, 400, 0x0F01000A);
    read.number_text("PopAndClose", param.PopAndClose, 1, 0x0F01000B);
    read_sig_alpha(read, field.SigAlpha);
    read.number_text("MHQOpenPos", param.MHQOpenPos, 0, 0x0F01000D);
    read.object("InPDF", 0x0F010013, into(param.InPDF, parse_in_pdf));
    if (const Json::Value& name = read.peek("PDFName"); name.isString())
        param.InPDF = {.PDF = name.asString(), .isName = 1};
    if (const auto out_pdf = read.text("OutPDF", 0x0F010014))
        param.OutPDF = str_to_int(*out_pdf, 0) != 0 ? 1 : 0;
    read.object("SigPos", 0x0F010015, into(field.SigPos, parse_sig_pos));
    read.object("PenAttr", 0x0F010016, into(field.PenAttr, parse_pen_attr));
    read.object("ExtScrLocation", 0x0F010035, into(param.ExtScrLocation, parse_ext_scr_location));
    read.object("SignDlgLocation", 0x0F010036, into(field.SignDlgLocation, parse_dlg_location));
    read.object("OutFilePath", 0x0F010037, into(param.OutFilePath, parse_out_file_path));
    read.object("IDCard", 0x0F010017, into(field.IDCard, parse_id_card));
    if (const Json::Value& number = read.peek("CardID"); number.isString())
        field.IDCard = {.IDType = 1, .IDNumber = number.asString()};
    if (const auto is_delete = read.text("IsDelete", 0x0F01001A))
        param.IsDelete = *is_delete == "true" ? "1" : *is_delete == "false" ? "0" : *is_delete;
    read.object("Server", 0x0F01001B, into(param.Server, parse_server));
    read.number_text("GetPDFImage", param.GetPDFImage, 0, 0x0F01002F);
    if (const auto base64 = read.text("TempPath", 0x0F01005B))
        param.TempPath = decoded_path(*base64);
    read.array("CaptureMedia", 0x0F010033, into(field.CaptureMedia, parse_capture_media));
    read.array("ExternalMedia", kExternalMediaNotArray, into(field.ExternalMedia, parse_external_media));
    read.array("SigSetting", kSigSettingNotArray, into(param.SigSettings, parse_sig_setting_array));
    return read.code();
}

}  // namespace

uint32_t parse_sig_pos(const Json::Value& object, SignFieldInfo& position) {
    MemberReader read(object);
    read.text("SearchKeyWord", position.SearchKeyWord, 0x0F010025);
    if (const auto index = read.text("KeyWordIndex", 0x0F010026)) {
        position.bSearchAll = *index == "all";
        if (!position.bSearchAll)
            position.KeyWordIndex = str_to_int(*index, 1);
    }
    read.number_text("SignPage", position.SignPage, 0, 0x0F010027);
    read.number_text("OffsetX", position.OffsetX, 0, 0x0F010029);
    read.number_text("OffsetY", position.OffsetY, 0, 0x0F01002A);
    read.number_text("SigLeft", position.SigLeft, kUnset, 0x0F01002A);
    read.number_text("SigBottom", position.SigBottom, kUnset, 0x0F01002B);
    read.number_text("SigWidth", position.SigWidth, kUnset, 0x0F01002D);
    read.number_text("SigHeight", position.SigHeight, kUnset, 0x0F01002E);
    return read.code();
}

uint32_t parse_external_media(const Json::Value& array, std::vector<ExternalMediaItem>& items) {
    if (!array.isArray())
        return kExternalMediaNotArray;
    return parse_list(array, "ExternalMedia", 0x0F010059, items, &ExternalMediaItem::parse);
}

uint32_t parse_sig_setting_array(const Json::Value& array, std::vector<SigSetting>& settings) {
    if (!array.isArray()) {
        QZ_LOG(kError) << "json \"SigSetting\"is not a array";
        return kSigSettingNotArray;
    }
    return parse_list(array, "SigSetting", 0x0F010056, settings, [](SigSetting& setting, const Json::Value& element) {
        return parse_sig_setting(element, setting) == 0;
    });
}

uint32_t JsonParam::parse(std::string_view text) {
    if (text.empty())
        return kEmptyText;
    const auto root = json::read_utf8(platform::from_utf8_or_gbk(text));
    if (!root || (is_given(*root) && !root->isObject())) {
        QZ_LOG(kError) << "parser json shell parameter failed, content = " << masked_parameters(text);
        return kNotJson;
    }
    return parse_request(*root, *this);
}
