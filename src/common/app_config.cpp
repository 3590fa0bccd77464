#include "common/app_config.h"

#include <variant>

#include "common/app_folders.h"
#include "common/log.h"
#include "platform/text.h"

namespace {

template <int Low, int High>
bool within(int value) {
    return value >= Low && value <= High;
}

template <int Low>
bool at_least(int value) {
    return value >= Low;
}

bool not_zero(int value) {
    return value != 0;
}

enum Correction { kSilent, kWarn };

// The kinds of key. Each reads its member's value from the key's entry, which is null when the file lacks the key.

struct Number {
    int AppConfig::*member;
    int fallback;
    bool (*allowed)(int) = nullptr;
    Correction correction = kSilent;

    int read(const IniEntry* entry) const {
        const int value = entry ? str_to_int(entry->value, fallback) : fallback;
        if (!entry || !allowed || allowed(value))
            return value;
        if (correction == kWarn)
            QZ_LOG(kWarn) << "Config wrong " << entry->key << " param = " << value
                          << ", using default value = " << fallback;
        return fallback;
    }
};

struct UnlessZero {
    bool AppConfig::*member;
    bool fallback;

    bool read(const IniEntry* entry) const { return entry ? str_to_int(entry->value, fallback) != 0 : fallback; }
};

struct OnlyOne {
    bool AppConfig::*member;
    bool fallback;

    bool read(const IniEntry* entry) const { return entry ? str_to_int(entry->value, fallback) == 1 : fallback; }
};

struct Real {
    float AppConfig::*member;
    float fallback;

    float read(const IniEntry* entry) const { return entry ? str_to_float(entry->value, fallback) : fallback; }
};

struct Colour {
    int AppConfig::*member;

    static int read(const IniEntry* entry) { return entry ? str_to_int(entry->value, 0, 16) : 0; }
};

struct Text {
    std::string AppConfig::*member;
    const char* fallback;

    std::string read(const IniEntry* entry) const {
        return entry ? platform::from_utf8_or_gbk(entry->value) : fallback;
    }
};

struct Folder {
    std::string AppConfig::*member;

    static std::string read(const IniEntry* entry) { return entry ? platform::native_path(entry->value) : ""; }
};

struct Key {
    const char* name;
    std::variant<Number, UnlessZero, OnlyOne, Real, Colour, Text, Folder> kind;
};

struct Section {
    const char* name;
    std::initializer_list<Key> keys;
};

// clang-format off
const Section kSections[] = {
    {"InkDesk", {
        {"UKeySigAlg", Number{&AppConfig::UKeySigAlg, 1}},
        {"ScriptTS", UnlessZero{&AppConfig::ScriptTS, true}},
        {"UKeyTS", UnlessZero{&AppConfig::UKeyTS, true}},
        {"ScriptDevice", Number{&AppConfig::ScriptDevice, 0}},
        {"FingerDevice", Number{&AppConfig::FingerDevice, 0}},
        {"ScrollRange", Number{&AppConfig::ScrollRange, 400, within<100, 1024>, kWarn}},
        {"PopAndClose", Number{&AppConfig::PopAndClose, 1, within<0, 4>, kWarn}},
        {"AutoSwitchBack", UnlessZero{&AppConfig::AutoSwitchBack, true}},
        {"AutoVerifyMsg", UnlessZero{&AppConfig::AutoVerifyMsg, true}},
        {"PopWhenExist", OnlyOne{&AppConfig::PopWhenExist, true}},
        {"SigAlpha", Number{&AppConfig::SigAlpha, 100, within<0, 100>, kWarn}},
        {"ScriptSigAlg", Number{&AppConfig::ScriptSigAlg, 1, within<1, 2>, kWarn}},
        {"DocDisplayPos", OnlyOne{&AppConfig::DocDisplayPos, false}},
        {"SearchKeyWord", Text{&AppConfig::SearchKeyWord, ""}},
        {"KeyWordIndex", Number{&AppConfig::KeyWordIndex, 1, not_zero, kWarn}},
        {"SignPage", Number{&AppConfig::SignPage, 0}},
        {"OffsetX", Number{&AppConfig::OffsetX, 0}},
        {"OffsetY", Number{&AppConfig::OffsetY, 0}},
        {"l", Number{&AppConfig::l, 0}},
        {"b", Number{&AppConfig::b, 0}},
        {"w", Number{&AppConfig::w, 100}},
        {"h", Number{&AppConfig::h, 50}},
        {"PadConnectTimeOut", Number{&AppConfig::PadConnectTimeOut, 10}},
        {"PDFImageType", Number{&AppConfig::PDFImageType, 1, within<1, 2>}},
        {"PDFImageMax", Number{&AppConfig::PDFImageMax, 10, at_least<1>}},
        {"HidePDF", OnlyOne{&AppConfig::HidePDF, false}},
        {"PDFImageName", UnlessZero{&AppConfig::PDFImageName, true}},
        {"CachePath", Folder{&AppConfig::CachePath}},
        {"UseServerTime", UnlessZero{&AppConfig::UseServerTime, true}},
        {"PrioritySearch", Number{&AppConfig::PrioritySearch, 1}},
    }},
    {"Pen", {
        {"PenXOff", Number{&AppConfig::PenXOff, 0}},
        {"PenYOff", Number{&AppConfig::PenYOff, 0}},
    }},
    {"FloatButton", {
        {"AddAudioRec", OnlyOne{&AppConfig::AddAudioRec, false}},
        {"AddPhotoRec", OnlyOne{&AppConfig::AddPhotoRec, false}},
        {"AddVideoRec", OnlyOne{&AppConfig::AddVideoRec, false}},
    }},
    {"MHQAdaptor", {
        {"PenWidth", Number{&AppConfig::PenWidth, 400}},
        {"PenColor", Colour{&AppConfig::PenColor}},
        {"AtTakePicInterval", Number{&AppConfig::AtTakePicInterval, 400}},
        {"AutoTakeFirPicTm", Number{&AppConfig::AutoTakeFirPicTm, 400}},
        {"AutoTakeProPicNum", Number{&AppConfig::AutoTakeProPicNum, 400}},
        {"IsAtTakePic", OnlyOne{&AppConfig::IsAtTakePic, false}},
        {"SafeFPSleepTime", Number{&AppConfig::SafeFPSleepTime, 1000}},
        {"IncludeFP", UnlessZero{&AppConfig::IncludeFP, true}},
        {"imageW", Number{&AppConfig::imageW, 0, at_least<0>}},
    }},
    {"IPC", {
        {"ShareMem", OnlyOne{&AppConfig::ShareMem, false}},
    }},
    {"InkDeskUI", {
        {"InkDeskTitle", Text{&AppConfig::InkDeskTitle, "墨痕签"}},
        {"ShowMessage", Text{&AppConfig::ShowMessage, ""}},
        {"MessageFontHeight", Number{&AppConfig::MessageFontHeight, 18}},
        {"HideLogo", OnlyOne{&AppConfig::HideLogo, false}},
        {"HidePopMessage", Number{&AppConfig::HidePopMessage, 0}},
        {"UIStyle", Number{&AppConfig::UIStyle, 0}},
        {"HideToolbar", OnlyOne{&AppConfig::HideToolbar, false}},
        {"HideMenubar", OnlyOne{&AppConfig::HideMenubar, false}},
        {"Zoom", Real{&AppConfig::Zoom, 1.5f}},
        {"HideMaxbox", OnlyOne{&AppConfig::HideMaxbox, false}},
        {"HideMinbox", OnlyOne{&AppConfig::HideMinbox, false}},
        {"HideTitlebar", OnlyOne{&AppConfig::HideTitlebar, false}},
        {"HideTabbar", OnlyOne{&AppConfig::HideTabbar, false}},
        {"HideLeftPane", OnlyOne{&AppConfig::HideLeftPane, false}},
        {"HideMonitorWindow", OnlyOne{&AppConfig::HideMonitorWindow, false}},
        {"MsgAutoClose", Number{&AppConfig::MsgAutoClose, 0, at_least<0>}},
        {"HidePopMenu", OnlyOne{&AppConfig::HidePopMenu, false}},
        {"WebSearch", Text{&AppConfig::WebSearch, "https://www.baidu.com/s?wd=%s"}},
        {"SignDlgLeft", Number{&AppConfig::SignDlgLeft, 0}},
        {"SignDlgTop", Number{&AppConfig::SignDlgTop, 0}},
        {"SignDlgWidth", Number{&AppConfig::SignDlgWidth, 0}},
        {"MHQOpenPos", Number{&AppConfig::MHQOpenPos, 1}},
        {"UsingLeftTop", OnlyOne{&AppConfig::UsingLeftTop, false}},
        {"ReaderLeft", Number{&AppConfig::ReaderLeft, 0}},
        {"ReaderTop", Number{&AppConfig::ReaderTop, 0}},
        {"CoverTaskBar", OnlyOne{&AppConfig::CoverTaskBar, false}},
        {"InkDeskTopMost", OnlyOne{&AppConfig::InkDeskTopMost, false}},
    }},
    {"MHQInterface", {
        {"TimeOut", Number{&AppConfig::TimeOut, 0}},
    }},
    {"TimeImage", {
        {"AddTime", OnlyOne{&AppConfig::AddTime, false}},
        {"TimeColor", Colour{&AppConfig::TimeColor}},
        {"TimeFont", Number{&AppConfig::TimeFont, 0}},
        {"TimeShowType", Number{&AppConfig::TimeShowType, 0}},
        {"TimeImagePos", Number{&AppConfig::TimeImagePos, 0}},
        {"Rate_H_W_Word", Real{&AppConfig::Rate_H_W_Word, 0.0f}},
        {"Rate_TimeW_SigW", Number{&AppConfig::Rate_TimeW_SigW, 0}},
        {"Rate_TimeH_TotalH", Number{&AppConfig::Rate_TimeH_TotalH, 0}},
        {"Rate_TimeW_TotalW", Number{&AppConfig::Rate_TimeW_TotalW, 0}},
        {"Align_Type", Number{&AppConfig::Align_Type, 0}},
        {"Threshold_Num", Number{&AppConfig::Threshold_Num, 0}},
    }},
};
// clang-format on

}  // namespace

bool AppConfig::load() {
    return load(get_module_folder() / "AppConfig.ini");
}

bool AppConfig::load(const platform::Path& path) {
    return ini.load(path);
}

void AppConfig::read_values() {
    for (const Section& section : kSections) {
        for (const Key& key : section.keys) {
            const IniEntry* entry = ini.find(key.name, section.name);
            std::visit([&](const auto& kind) { this->*kind.member = kind.read(entry); }, key.kind);
        }
    }
}
