#pragma once

#include <QRect>
#include <functional>
#include <memory>

#include "framework/reader_context.h"

class ExtMonitor;
class QWidget;
class TabHost;
struct JsonParam;

/// Moves the reader between the main screen (0) and a signing screen (1) that is attached as a second screen, and
/// cancels a capture that is left behind on the signing screen.
class ScreenSwitch {
public:
    /// `cancel_capture` tells a capture dialog that is open on the signing screen to cancel. `tabs` is the frame's
    /// body, whose pages the mirror shows.
    ScreenSwitch(QWidget& frame, TabHost& tabs, ReaderContext& context, std::function<void()> cancel_capture);
    ~ScreenSwitch();

    /// The request is that of the document on screen, or null.
    bool switch_screen(int index, const JsonParam* param);
    /// Command 32920: to the other screen, for a signing screen only.
    void OnSwitchScreen(const JsonParam* param);
    /// A request's document comes up on the signing screen, which is the current screen from then on.
    void open_on_signing_screen(const JsonParam* param);
    void switch_back_to_main_screen(const JsonParam* param);

private:
    bool move_to_screen(const QRect& rect, int index);
    void show_on_main_screen(const QRect& rect);
    bool drives_signing_screen() const;
    /// A copy of the signing screen on the main screen, for the person beside the signer: of the document area when
    /// a document is open, else of the whole screen.
    void show_mirror(const QRect& screen);
    void close_mirror();

    QWidget& m_frame;
    TabHost& m_tabs;
    ReaderContext& m_context;
    int m_current = 0;
    std::function<void()> m_cancel_capture;
    std::unique_ptr<ExtMonitor> m_mirror;
};
