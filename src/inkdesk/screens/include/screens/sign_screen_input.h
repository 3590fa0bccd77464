#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "KeyFeed.h"
#include "PRVN_SIGN.h"
#include "WinTab.h"
#include "common/sign_device.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/message_port.h"
#include "screens/pen_swipe.h"
#include "touchmon.h"

/// The frame's side of a signing screen: it reads the screen's pen and key pad, passes pen points to the capture
/// dialog's input window (WM_SIGNINPUT), and between captures turns taps and keys into page events of the document.
///
/// Everything runs on the UI thread except the pen display's packet thread, which reaches the UI thread only by
/// posting to the frame.
class SignScreenInput {
public:
    /// A document pen event (a PenInput, and for a tap its packed screen position), on the UI thread.
    using PenEvent = std::function<void(int code, int64_t position)>;
    /// The pen display was detached: a warning for the person, on the UI thread.
    using Warning = std::function<void(const std::string& text)>;
    /// Whether one of the reader's message boxes is up; any thread. The pen then leaves the document alone.
    using BoxOpen = std::function<bool()>;
    /// Posted by the packet thread to the frame, which hands it to `on_message`.
    static constexpr uint32_t kPenEventMessage = 2041;

    /// `folder` is where the outside libraries are looked for: the program folder.
    SignScreenInput(platform::WindowHandle frame, tagSignDevice& devices, platform::Path folder, PenEvent pen_event,
                    Warning warning, BoxOpen box_open, platform::Clock& clock = platform::system_clock());
    ~SignScreenInput() { disconnect_sign_screen(); }

    /// For the script kinds of signing screens; a screen that cannot be connected makes the kind DEVICE_NULL.
    bool connect_sign_screen();
    void disconnect_sign_screen();
    /// The key pad of the pen display and of the 10-inch screen.
    bool init_key_consumer();

    /// Added to every pen point (the settings PenXOff and PenYOff). Set before connecting.
    void set_pen_offset(int x, int y) {
        m_offset_x = x;
        m_offset_y = y;
    }

    /// The answer to WM_SIGNINPUT, kKeyFeedMessage and kPenEventMessage; nothing for other messages.
    std::optional<int64_t> on_message(const platform::Message& message);

    /// Tells the capture dialog's input window, when there is one, to cancel, and forgets it.
    void cancel_capture();

    /// Tracks pen-down and pen-up; a pen-up more than 5 ms after its pen-down is a tap. Neither counts while a capture
    /// runs or a message box is up. Any thread.
    bool detect_pen_tap(int x, int y, int pressure);
    /// Outside a capture, a steep stroke scrolls the document; true when the sample belongs to the capture, falls on a
    /// message box, or ends a swipe. Any thread.
    bool detect_pen_swipe(int x, int y, int pressure);

private:
    enum PenState { kIdle = 0, kRegistered = 1, kFinished = 2 };

    bool load_wintab();
    void unload_wintab();
    bool connect_wacom();
    bool connect_egalax();
    void close_wintab_context();
    void on_wintab_packet(const platform::Message& message);
    void on_wintab_key(const platform::Message& message);
    uint32_t express_key_property(uint8_t control, uint16_t property);
    void override_express_key(uint8_t control);
    bool connect_morgan();
    void disconnect_morgan();
    static void on_touchmon_point(const TouchmonPoint* point, void* context);
    static void on_touchmon_button(const TouchmonButton* button, void* context);
    bool connect_pen_display();
    void disconnect_pen_display();
    /// While a capture wants pen points, hands the point, moved by the offset, to the frame, which passes it on to the
    /// input window when it falls inside that. True when handed on. Any thread.
    bool post_pen_point(int x, int y, int pressure);
    /// Whether the point lies in the input window, in screen pixels; a window of another process cannot be measured.
    bool inside_input_window(int64_t position) const;

    platform::WindowHandle m_frame;
    tagSignDevice& m_devices;
    platform::Path m_folder;
    PenEvent m_pen_event;
    Warning m_warning;
    BoxOpen m_box_open;
    platform::Clock& m_clock;

    std::atomic<platform::WindowHandle> m_input = platform::WindowHandle::kNone;
    std::atomic<int64_t> m_capture_flag = 0;
    int m_offset_x = 0;
    int m_offset_y = 0;
    std::string m_device_info;

    std::mutex m_pen_mutex;  // the pen state and the pen-down, which the packet thread shares
    PenState m_pen_state = kIdle;
    int m_down_pressure = 0;
    std::chrono::milliseconds m_down_time{0};
    PenSwipe m_swipe;

    platform::Library m_pen_display;
    decltype(&getPackets) m_get_packets = nullptr;
    decltype(&closeDevice) m_close_device = nullptr;
    std::atomic<bool> m_reading = false;
    std::thread m_packet_thread;

    platform::Library m_touchmon;
    decltype(&UnregisterEvents) m_unregister = nullptr;
    TouchmonEvents m_touchmon_events{};

    /// The tablet driver's functions, all bound or none.
    struct WinTab {
        decltype(&WTOpenA) open = nullptr;
        decltype(&WTInfoA) info = nullptr;
        decltype(&WTGetA) get = nullptr;
        decltype(&WTSetA) set = nullptr;
        decltype(&WTPacket) packet = nullptr;
        decltype(&WTClose) close = nullptr;
        decltype(&WTEnable) enable = nullptr;
        decltype(&WTOverlap) overlap = nullptr;
        decltype(&WTSave) save = nullptr;
        decltype(&WTConfig) config = nullptr;
        decltype(&WTRestore) restore = nullptr;
        decltype(&WTExtSet) ext_set = nullptr;
        decltype(&WTExtGet) ext_get = nullptr;
        decltype(&WTQueueSizeSet) queue_size_set = nullptr;
        decltype(&WTDataPeek) data_peek = nullptr;
        decltype(&WTPacketsGet) packets_get = nullptr;
    };
    platform::Library m_wintab_library;
    std::optional<WinTab> m_wintab;
    WinTabContext m_context = 0;
    WinTabContextRecord m_record{};

    platform::Library m_key_feed;
};
