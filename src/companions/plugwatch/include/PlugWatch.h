#pragma once

#include <cstdint>
#include <memory>

#include "platform/message_port.h"

/// One USB device that came or went.
struct PlugEvent {
    int32_t vendorId;
    int32_t productId;
    int32_t kind;  ///< kPlugArrived or kPlugRemoved
};
constexpr int32_t kPlugArrived = 1;
constexpr int32_t kPlugRemoved = 2;

/// Tells one window of USB devices plugged in and removed. Each notice is sent, not posted, with wParam 0 and lParam
/// the address of a PlugEvent that is valid while the window handles it. For one thread.
///
/// Making one opens "PlugWatch.log"; a program without "AppConfig.ini" beside it cannot make one, and ends.
class __attribute__((visibility("default"))) PlugWatch {
public:
    PlugWatch();
    PlugWatch(const PlugWatch&) = delete;
    PlugWatch& operator=(const PlugWatch&) = delete;
    ~PlugWatch();

    /// False for a window that does not exist, a message of 0x400 or below, or when the system gives no notices.
    /// While a watch runs, true, and the first window and message stay.
    bool registerMonitor(platform::WindowHandle target, int message);
    /// Stops the watch. Always true.
    bool unregisterMonitor();

private:
    struct Registration;
    std::unique_ptr<Registration> m_registration;
};
