#pragma once

#include <string>

#include "common/ini_parser.h"

/// The settings of the reader family: one member for each key of "AppConfig.ini", where each is explained.
/// Every deliverable loads its own. The values written here hold until `read_values` has run; the defaults for
/// missing keys, which are not always the same, are in that function's table. Texts are UTF-8.
struct AppConfig {
    /// Reads "AppConfig.ini" in the program folder, or the given file. False when it is missing or empty.
    bool load();
    bool load(const platform::Path& path);

    /// Sets every member from what was loaded. A value out of its range gives way to the default.
    void read_values();

    // [InkDesk]
    int UKeySigAlg = 1;
    bool ScriptTS = true;
    bool UKeyTS = true;
    int ScriptDevice = 0;
    int FingerDevice = 0;
    int ScrollRange = 400;
    int PopAndClose = 1;
    bool AutoSwitchBack = true;
    bool AutoVerifyMsg = true;
    bool PopWhenExist = true;
    int SigAlpha = 100;
    int ScriptSigAlg = 1;
    bool DocDisplayPos = false;
    std::string SearchKeyWord;
    int KeyWordIndex = 0;
    int SignPage = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int l = 0;
    int b = 0;
    int w = 100;
    int h = 50;
    int PadConnectTimeOut = 10;
    int PDFImageType = 1;
    int PDFImageMax = 10;
    bool HidePDF = false;
    bool PDFImageName = true;
    std::string CachePath;
    bool UseServerTime = true;
    int PrioritySearch = 1;

    // [Pen]
    int PenXOff = 0;
    int PenYOff = 0;

    // [FloatButton]
    bool AddAudioRec = false;
    bool AddPhotoRec = false;
    bool AddVideoRec = false;

    // [MHQAdaptor]
    int PenWidth = 400;
    int PenColor = 0;
    int AtTakePicInterval = 0;
    int AutoTakeFirPicTm = 0;
    int AutoTakeProPicNum = 0;
    bool IsAtTakePic = false;
    int SafeFPSleepTime = 1000;
    bool IncludeFP = true;
    int imageW = 0;

    // [IPC]
    bool ShareMem = false;

    // [InkDeskUI]
    std::string InkDeskTitle;
    std::string ShowMessage;
    int MessageFontHeight = 14;
    bool HideLogo = true;
    int HidePopMessage = 0;
    int UIStyle = 0;
    bool HideToolbar = false;
    bool HideMenubar = false;
    float Zoom = 1.5f;
    bool HideMaxbox = false;
    bool HideMinbox = false;
    bool HideTitlebar = false;
    bool HideTabbar = false;
    bool HideLeftPane = false;
    bool HideMonitorWindow = false;
    int MsgAutoClose = 0;
    bool HidePopMenu = false;
    std::string WebSearch;
    int SignDlgLeft = 0;
    int SignDlgTop = 0;
    int SignDlgWidth = 0;
    int MHQOpenPos = 0;
    bool UsingLeftTop = false;
    int ReaderLeft = 0;
    int ReaderTop = 0;
    bool CoverTaskBar = false;
    bool InkDeskTopMost = false;

    // [MHQInterface]
    int TimeOut = 0;

    // [TimeImage]
    bool AddTime = false;
    int TimeColor = 0;
    int TimeFont = 1;
    int TimeShowType = 2;
    int TimeImagePos = 1;
    float Rate_H_W_Word = 2.5f;
    int Rate_TimeW_SigW = 80;
    int Rate_TimeH_TotalH = 25;
    int Rate_TimeW_TotalW = 55;
    int Align_Type = 3;
    int Threshold_Num = 170;

    IniParser ini;
};
