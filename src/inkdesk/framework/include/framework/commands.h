#pragma once

/// The commands of menus, toolbars and keys. The frame runs its own and passes the others to the active document.
enum Command : int {
    // The page view's.
    kCmdRotateClockwise = 32774,
    kCmdRotateCounterClockwise = 32775,
    kCmdFitWidth = 32776,
    kCmdFitHeight = 32777,
    kCmdZoomIn = 32778,
    kCmdZoomOut = 32779,
    kCmdPanMode = 32780,
    kCmdPointerMode = 32781,
    kCmdSelectMode = 32782,
    kCmdTextMode = 32783,
    kCmdZoomDec100 = 32792,
    kCmdZoom75 = 32793,
    kCmdZoom50 = 32794,
    kCmdZoom25 = 32795,
    kCmdZoom12_5 = 32796,
    kCmdZoom7_5 = 32797,
    kCmdZoom5 = 32798,
    kCmdZoomInc100 = 32799,
    kCmdZoom125 = 32800,
    kCmdZoom150 = 32801,
    kCmdZoom200 = 32802,
    kCmdZoom400 = 32803,
    kCmdZoom800 = 32804,
    kCmdAutoScroll = 32805,
    kCmdAutoScrollFaster = 32806,
    kCmdAutoScrollSlower = 32807,
    kCmdNextPage = 32808,
    kCmdPreviousPage = 32809,
    kCmdSearchWeb = 32811,
    kCmdCopyPagePicture = 32813,
    kCmdSignByHand = 32914,
    kCmdSignWithKey = 32915,
    kCmdVerifySignature = 32916,
    kCmdViewCertificate = 32917,
    kCmdVerifyDocument = 32922,
    kCmdCopy = 57634,

    // The container view's.
    kCmdTogglePane = 57681,

    // The frame's.
    kCmdSwitchScreen = 32920,
    kCmdStartPage = 57600,
    kCmdOpen = 57601,
    kCmdCloseDocument = 57602,
    kCmdAbout = 57664,
    kCmdExit = 57665,
};

/// What a view asks of its document (OnCommand), and what a document tells its views (OnUpdate), with a and b.
enum Update : int {
    kUpdateGoToPage = 5,      ///< a is the page
    kUpdateCurrentPage = 6,   ///< a is the page that the page view has come to
    kUpdateCommand = 8,       ///< a is a Command
    kUpdateFollowLink = 925,  ///< to the document only; a points to a PdfLink for the time of the call
    kUpdatePenInput = 1001,   ///< a is a PenInput; for a tap, b is a packed screen position (common/sign_input.h)
    kUpdateShown = 2000,      ///< a is 0 when the document's tab is hidden, 1 when it is shown
};

enum PenInput : int { kPenScrollDown = 1, kPenScrollUp = 2, kPenTap = 3 };
