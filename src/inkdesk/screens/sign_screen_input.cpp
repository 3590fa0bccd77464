#include "screens/sign_screen_input.h"

#include <QWidget>
#include <cstring>

#include "common/json.h"
#include "common/log.h"
#include "common/sign_input.h"
#include "ui/widget_port.h"

namespace {

using namespace platform;

constexpr auto kShortestTap = std::chrono::milliseconds(5);
constexpr int32_t kKeyRepeatMs = 100;
constexpr int kPenScrollDown = 1;
constexpr int kPenScrollUp = 2;
constexpr int kPenTap = 3;

/// The pen display tells its own thread that it has gone; the reader shows this once the message reaches it.
std::atomic<WindowHandle> g_pen_display_frame = WindowHandle::kNone;

int32_t OnPenDisplayState(int32_t status) {
    if (status == 0) {
        QZ_LOG(kError) << "sign screen is detached";
        post_message(g_pen_display_frame, {SignScreenInput::kPenEventMessage, 0, -1});
    }
    return 0;
}

}  // namespace

SignScreenInput::SignScreenInput(WindowHandle frame, tagSignDevice& devices, Path folder, PenEvent pen_event,
                                 Warning warning, BoxOpen box_open, Clock& clock)
    : m_frame(frame),
      m_devices(devices),
      m_folder(std::move(folder)),
      m_pen_event(std::move(pen_event)),
      m_warning(std::move(warning)),
      m_box_open(std::move(box_open)),
      m_clock(clock) {}

bool SignScreenInput::connect_sign_screen() {
    DeviceKind& kind = m_devices.script_device;
    switch (kind) {
        case SCREEN_MORGAN10:
        case SCREEN_MORGAN195:
        case SCREEN_MORGAN215:
        case SCREEN_MORGAN21:
            if (connect_morgan()) {
                QZ_LOG(kOk) << "morgan screen connected!";
            } else if (connect_pen_display()) {
                kind = SCREEN_YJA;
                QZ_LOG(kOk) << "yja screen connected";
            } else {
                QZ_LOG(kError) << "cannot connect morgan 10inch screen";
                kind = DEVICE_NULL;
            }
            break;
        case SCREEN_YJA:
            if (!connect_pen_display()) {
                QZ_LOG(kError) << "cannot connect yja screen";
                kind = DEVICE_NULL;
            }
            break;
        case SCREEN_EGALAXY195:
        case SCREEN_EGALAXY185:
            if (connect_egalax()) {
                QZ_LOG(kOk) << "egalaxy screen connected!";
            } else {
                QZ_LOG(kError) << "cannot connect egalaxy screen";
                kind = DEVICE_NULL;
            }
            break;
        case SCREEN_WACOM10:
            if (connect_wacom()) {
                QZ_LOG(kOk) << "wacom screen connected!";
            } else {
                QZ_LOG(kError) << "cannot connect wacom 10inch screen";
                kind = DEVICE_NULL;
            }
            break;
        case SCREEN_STANDARD_TOUCH: break;
        default:
            QZ_LOG(kError) << "no screen attached or unknown screen attached";
            kind = DEVICE_NULL;
            break;
    }
    return kind >= SCREEN_MORGAN10 && kind <= SCREEN_YJA;
}

namespace {

/// Writes what the display tells of itself to the log; a display that cannot tell all of it is not fit for signing.
bool log_pen_display_facts(decltype(&getDeviceInfo) get_info) {
    const auto ask = [get_info](int32_t item, const char* failure, auto&& log) {
        // Zeroed, so a text that the display does not end still ends in the buffer.
        int32_t value[256] = {};
        if (get_info(item, value) == 0) {
            QZ_LOG(kError) << failure;
            return false;
        }
        log(value);
        return true;
    };
    const auto text = [](const int32_t* value) {
        const auto* characters = reinterpret_cast<const char*>(value);
        return std::string(characters, strnlen(characters, sizeof(int32_t[256]) - 1));
    };
    return ask(kPenDisplayVendor, "YJA:get vendor info failed",
               [&](const int32_t* v) { QZ_LOG(kDebug) << "Vendor info:" << text(v); }) &&
           ask(kPenDisplayProduct, "get product info failed",
               [&](const int32_t* v) { QZ_LOG(kDebug) << "Produce info:" << text(v); }) &&
           ask(kPenDisplayPressure, "get pressure level failed",
               [](const int32_t* v) { QZ_LOG(kDebug) << "Pressure level:" << v[0]; }) &&
           ask(kPenDisplayDriver, "get driver version failed",
               [](const int32_t* v) {
                   const auto version = static_cast<uint32_t>(v[0]);
                   QZ_LOG(kDebug) << "Driver Version:" << (version >> 16) << "." << (version & 0xFFFF);
               }) &&
           ask(kPenDisplayAxisX, "get axis X dimension failed",
               [](const int32_t* v) { QZ_LOG(kDebug) << "AXIS_X = " << v[0] << "~" << v[1]; }) &&
           ask(kPenDisplayAxisY, "get axis Y dimension failed",
               [](const int32_t* v) { QZ_LOG(kDebug) << "AXIS_Y = " << v[0] << "~" << v[1]; });
}

}  // namespace

bool SignScreenInput::connect_pen_display() {
    m_pen_display = Library::at(m_folder / "libPRVN_SIGN.so");
    decltype(&openDevice) open = nullptr;
    decltype(&setDeviceCallBack) set_callback = nullptr;
    decltype(&setDeviceMode) set_mode = nullptr;
    decltype(&getDeviceInfo) get_info = nullptr;
    if (!m_pen_display.bind(open, "openDevice") || !m_pen_display.bind(set_callback, "setDeviceCallBack") ||
        !m_pen_display.bind(set_mode, "setDeviceMode") || !m_pen_display.bind(get_info, "getDeviceInfo") ||
        !m_pen_display.bind(m_get_packets, "getPackets") || !m_pen_display.bind(m_close_device, "closeDevice")) {
        QZ_LOG(kError) << "YJA:load pen display library failed";
        return false;
    }
    if (open() == 0) {
        QZ_LOG(kError) << "YJA:open yja sign screen failed";
        return false;
    }
    g_pen_display_frame = m_frame;
    if (set_callback(OnPenDisplayState, nullptr) != 0) {
        QZ_LOG(kError) << "YJA:set sign screen listener failed!";
        return false;
    }
    // The custom mode of the display's driver is the one for this system.
    if (set_mode(1) == 0) {
        QZ_LOG(kError) << "YJA:set device custom mode failed!";
        return false;
    }
    int32_t connection[256] = {};
    if (get_info(kPenDisplayConnection, connection) && connection[0] == 1) {
        QZ_LOG(kError) << "YJA:sign screen connect failed!";
        return false;
    }
    if (!log_pen_display_facts(get_info))
        return false;
    if (!m_packet_thread.joinable()) {
        m_reading = true;
        m_packet_thread = std::thread([this] {
            PenDisplayPacket packet{};
            for (int32_t got; m_reading && (got = m_get_packets(&packet)) != -1;)
                if (got == 1) {
                    detect_pen_tap(packet.x, packet.y, packet.pressure);
                    post_pen_point(packet.x, packet.y, packet.pressure);
                }
        });
    }
    return true;
}

void SignScreenInput::disconnect_pen_display() {
    // The thread ends before the display is closed under it.
    m_reading = false;
    if (m_packet_thread.joinable())
        m_packet_thread.join();
    if (m_close_device && m_close_device() != 0)
        QZ_LOG(kError) << "closeDevice failed";
    m_close_device = nullptr;
}

void SignScreenInput::disconnect_sign_screen() {
    if (m_devices.script_device < SCREEN_MORGAN10 || m_devices.script_device > SCREEN_YJA)
        return;
    QZ_LOG(kInfo) << "disconnect sign screen";
    if (m_devices.script_device <= SCREEN_MORGAN21)
        disconnect_morgan();
    else if (m_devices.script_device <= SCREEN_WACOM10)
        close_wintab_context();
    else
        disconnect_pen_display();
}

bool SignScreenInput::load_wintab() {
    m_wintab_library = Library::at(m_folder / "libWintab32.so");
    if (!m_wintab_library) {
        QZ_LOG(kError) << "load wintab32 failed, err = " << m_wintab_library.error();
        return false;
    }
    WinTab w;
    const Library& l = m_wintab_library;
    if (!l.bind(w.open, "WTOpenA") || !l.bind(w.info, "WTInfoA") || !l.bind(w.get, "WTGetA") ||
        !l.bind(w.set, "WTSetA") || !l.bind(w.packet, "WTPacket") || !l.bind(w.close, "WTClose") ||
        !l.bind(w.enable, "WTEnable") || !l.bind(w.overlap, "WTOverlap") || !l.bind(w.save, "WTSave") ||
        !l.bind(w.config, "WTConfig") || !l.bind(w.restore, "WTRestore") || !l.bind(w.ext_set, "WTExtSet") ||
        !l.bind(w.ext_get, "WTExtGet") || !l.bind(w.queue_size_set, "WTQueueSizeSet") ||
        !l.bind(w.data_peek, "WTDataPeek") || !l.bind(w.packets_get, "WTPacketsGet")) {
        unload_wintab();
        return false;
    }
    m_wintab = w;
    return true;
}

void SignScreenInput::unload_wintab() {
    m_wintab.reset();
    m_wintab_library = {};
}

bool SignScreenInput::connect_wacom() {
    if (!load_wintab()) {
        QZ_LOG(kError) << "WACOM:LoadWintab return fail";
        return false;
    }
    if (m_wintab->info(0, 0, nullptr) == 0) {
        QZ_LOG(kError) << "WACOM:WinTab Services Not Available.";
        unload_wintab();
        return false;
    }
    uint32_t index = 0;
    for (uint32_t tag = 0;; ++index) {
        if (m_wintab->info(kWinTabExtensions + index, kWinTabExtensionTag, &tag) == 0) {
            QZ_LOG(kError) << "WACOM:ExpKeys Extension not found.";
            unload_wintab();
            return false;
        }
        if (tag == kWinTabExpressKeys)
            break;
    }
    uint32_t mask = 0;
    m_wintab->info(kWinTabExtensions + index, kWinTabExtensionMask, &mask);
    m_wintab->info(kWinTabDefaultContext, 0, &m_record);
    m_record.packetData = mask | kWinTabButtons | kWinTabX | kWinTabY | kWinTabNormalPressure;
    m_record.packetMode = 0;
    m_record.options = kWinTabMessages;
    m_context = m_wintab->open(m_frame, &m_record, 1);
    if (m_context == 0) {
        QZ_LOG(kError) << "WACOM:open wintab context failed";
        unload_wintab();
        return false;
    }
    for (uint8_t control = 0; control < 4; ++control)
        override_express_key(control);
    m_device_info = R"({"height":"800","maxpress":"1024","version":"1.000000","width":"1280"})";
    return true;
}

bool SignScreenInput::connect_egalax() {
    if (!load_wintab() || m_wintab->info(kWinTabDefaultSystemContext, 0, &m_record) == 0) {
        QZ_LOG(kError) << "EGALAXY:WinTab Services Not Available.";
        unload_wintab();
        return false;
    }
    m_record.packetData = kWinTabButtons | kWinTabX | kWinTabY | kWinTabNormalPressure;
    m_record.packetMode = 0;
    m_record.options = kWinTabMessages;
    m_record.outExtY = -m_record.outExtY;  // so that y grows downwards
    m_context = m_wintab->open(m_frame, &m_record, 0);
    if (m_context == 0) {
        QZ_LOG(kWarn) << "open egalaxy 19 screen failed!";
        unload_wintab();
        return false;
    }
    QZ_LOG(kInfo) << "lcOutExtX = " << m_record.outExtX << ", lcOutExtY = " << m_record.outExtY;
    QZ_LOG(kInfo) << "lcSysExtX = " << m_record.sysExtX << ", lcSysExtY = " << m_record.sysExtY;
    QZ_LOG(kInfo) << "lcSysOrgX = " << m_record.sysOrgX << ", lcSysOrgY = " << m_record.sysOrgY;
    return true;
}

void SignScreenInput::close_wintab_context() {
    if (m_context && m_wintab)
        m_wintab->close(m_context);
    m_context = 0;
    unload_wintab();
}

uint32_t SignScreenInput::express_key_property(uint8_t control, uint16_t property) {
    WinTabExtensionProperty asked{0, 0, control, 0, property, 0, sizeof(uint32_t), {}};
    if (!m_wintab->ext_get(m_context, kWinTabExpressKeys, &asked)) {
        QZ_LOG(kError) << "Failed to get a property.";
        return 0;
    }
    uint32_t value = 0;
    std::memcpy(&value, asked.data, sizeof value);
    return value;
}

void SignScreenInput::override_express_key(uint8_t control) {
    if (express_key_property(control, kWinTabKeyAvailable) == 0)
        return;
    WinTabExtensionProperty overriding{0, 0, control, 0, kWinTabKeyOverride, 0, sizeof(uint32_t), {1}};
    m_wintab->ext_set(m_context, kWinTabExpressKeys, &overriding);
    WinTabExtensionProperty name{0, 0, control, 0, kWinTabKeyOverrideName, 0, 5, {'E', 'K', ':', '1'}};
    m_wintab->ext_set(m_context, kWinTabExpressKeys, &name);
}

void SignScreenInput::on_wintab_packet(const Message& message) {
    const DeviceKind kind = m_devices.script_device;
    if (kind != SCREEN_EGALAXY195 && kind != SCREEN_EGALAXY185 && kind != SCREEN_WACOM10) {
        QZ_LOG(kError) << "unknow screen type, type = " << kind;
        return;
    }
    WinTabPacket packet{};
    if (!m_wintab ||
        !m_wintab->packet(static_cast<WinTabContext>(message.lParam), static_cast<uint32_t>(message.wParam), &packet))
        return;
    int x = packet.x;
    int y = packet.y;
    if (kind == SCREEN_WACOM10) {
        // A driver that reports no extent gives no position.
        if (m_record.outExtX == 0 || m_record.outExtY == 0)
            return;
        x = static_cast<int>(int64_t{m_record.sysExtX} * packet.x / m_record.outExtX);
        y = static_cast<int>(m_record.sysExtY - int64_t{m_record.sysExtY} * packet.y / m_record.outExtY);
    }
    const int pressure = static_cast<int>(packet.normalPressure);
    if (!post_pen_point(x, y, pressure) && !detect_pen_swipe(x, y, pressure))
        detect_pen_tap(x, y, pressure);
}

void SignScreenInput::on_wintab_key(const Message& message) {
    WinTabExpressKeyPacket packet{};
    if (!m_wintab ||
        !m_wintab->packet(static_cast<WinTabContext>(message.lParam), static_cast<uint32_t>(message.wParam), &packet))
        return;
    if (packet.tablet != 0) {
        QZ_LOG(kError) << "there may be more than one table attached, nTablet = " << int{packet.tablet};
        return;
    }
    if (packet.location != 0) {
        QZ_LOG(kError) << "nLocation = " << int{packet.location};
        return;
    }
    const int code = packet.state == 1 && packet.control == 2   ? kPenScrollDown
                     : packet.state == 1 && packet.control == 3 ? kPenScrollUp
                                                                : 0;
    QZ_LOG(kInfo) << "key press: lparam = " << code;
    m_pen_event(code, 0);
}

bool SignScreenInput::connect_morgan() {
    m_touchmon = Library::at(m_folder / "libtouchmon.so");
    decltype(&GetDeviceStatus) status = nullptr;
    decltype(&GetDeviceInfo) get_info = nullptr;
    decltype(&RegisterEvents) register_events = nullptr;
    if (!m_touchmon.bind(status, "GetDeviceStatus") || !m_touchmon.bind(get_info, "GetDeviceInfo") ||
        !m_touchmon.bind(register_events, "RegisterEvents") || !m_touchmon.bind(m_unregister, "UnregisterEvents") ||
        status() != 1) {
        QZ_LOG(kError) << "morgan GetDeviceStatus failed";
        return false;
    }
    TouchmonDeviceInfo info{};
    if (get_info(&info) != 0) {
        QZ_LOG(kError) << "MORGAN:GetDeviceInfo return fail";
        return false;
    }
    // Texts of a device are bounded by their fields, whether or not it ends them.
    const auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    QZ_LOG(kInfo) << text(info.vendor, sizeof info.vendor) << " " << text(info.product, sizeof info.product) << " "
                  << text(info.version, sizeof info.version) << " " << info.xMin << " " << info.yMin << " " << info.xMax
                  << " " << info.yMax << " " << info.maxPressure;
    Json::Value facts(Json::objectValue);
    facts["height"] = std::to_string(info.yMax - info.yMin);
    facts["maxpress"] = std::to_string(info.maxPressure);
    facts["version"] = text(info.version, sizeof info.version);
    facts["width"] = std::to_string(info.xMax - info.xMin);
    m_device_info = json::write_compact(facts);
    if (!m_device_info.empty() && m_device_info.back() == '\n')
        m_device_info.pop_back();
    m_touchmon_events = {on_touchmon_point, on_touchmon_button, this};
    if (register_events(&m_touchmon_events) != 0) {
        QZ_LOG(kWarn) << "MORGAN:register event failed";
        m_unregister = nullptr;
        return false;
    }
    QZ_LOG(kOk) << "MORGAN:register ok";
    return true;
}

void SignScreenInput::disconnect_morgan() {
    QZ_LOG(kInfo) << "disconnect sign screen";
    if (!m_unregister)
        return;
    if (std::exchange(m_unregister, nullptr)(on_touchmon_point) != 0)
        QZ_LOG(kError) << "unregister sign screen failed";
    else
        QZ_LOG(kOk) << "unregister sign screen ok";
}

void SignScreenInput::on_touchmon_point(const TouchmonPoint* point, void* context) {
    auto& input = *static_cast<SignScreenInput*>(context);
    if (!point)
        return;
    if (!input.detect_pen_swipe(point->x, point->y, point->pressure) &&
        input.m_devices.script_device == SCREEN_MORGAN10)
        input.detect_pen_tap(point->x, point->y, point->pressure);
    input.post_pen_point(point->x, point->y, point->pressure);
}

void SignScreenInput::on_touchmon_button(const TouchmonButton* button, void* context) {
    auto& input = *static_cast<SignScreenInput*>(context);
    constexpr int32_t kUpperKey = 2;
    constexpr int32_t kLowerKey = 8;
    if (!button || button->value != 1 || (button->type != kUpperKey && button->type != kLowerKey))
        return;
    QZ_LOG(kInfo) << (button->type == kUpperKey ? "button up press" : "button down press");
    post_message(input.m_frame, {kPenEventMessage,
                                 static_cast<uint64_t>(button->type == kUpperKey ? kPenScrollDown : kPenScrollUp), 0});
}

bool SignScreenInput::init_key_consumer() {
    if (m_devices.script_device != SCREEN_YJA && m_devices.script_device != SCREEN_MORGAN10)
        return false;
    m_key_feed = Library::at(m_folder / "libKeyFeed.so");
    decltype(&Init) init = nullptr;
    decltype(&RequestGetData) request = nullptr;
    decltype(&SetRepeatIntervalTime) set_interval = nullptr;
    if (!m_key_feed) {
        QZ_LOG(kError) << "can not load KeyFeed.dll";
        return false;
    }
    if (!m_key_feed.bind(init, "Init") || !m_key_feed.bind(request, "RequestGetData") ||
        !m_key_feed.bind(set_interval, "SetRepeatIntervalTime") || !m_key_feed.function<int32_t()>("End")) {
        QZ_LOG(kError) << "can not get init/End/RequestGetData interface.";
        return false;
    }
    if (const int32_t result = init(kKeyFeedGuard); result <= 0) {
        QZ_LOG(kError) << "init key consumer failed, rv = " << result;
        return false;
    }
    set_interval(kKeyRepeatMs);
    request(m_frame);
    QZ_LOG(kOk) << "sign screen key msg init successfully";
    return true;
}

bool SignScreenInput::post_pen_point(int x, int y, int pressure) {
    if (m_capture_flag == 0 || m_input == WindowHandle::kNone)
        return false;
    post_message(m_frame, {WM_SIGNINPUT,
                           static_cast<uint64_t>(pressure & 0xFFFF) << 16 | static_cast<uint64_t>(SignInput::kPenPoint),
                           pack_position(x + m_offset_x, y + m_offset_y)});
    return true;
}

bool SignScreenInput::inside_input_window(int64_t position) const {
    const QWidget* window = ui::widget_of(m_input);
    if (!window)
        return true;
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(packed_x(position), packed_y(position));
}

bool SignScreenInput::detect_pen_swipe(int x, int y, int pressure) {
    if (m_input != WindowHandle::kNone || m_box_open())
        return true;
    const std::scoped_lock lock(m_pen_mutex);
    const auto swipe = m_swipe.add(x, y, pressure);
    if (swipe)
        post_message(m_frame, {kPenEventMessage, static_cast<uint64_t>(*swipe), 0});
    return swipe.has_value();
}

bool SignScreenInput::detect_pen_tap(int x, int y, int pressure) {
    if (m_box_open())
        return false;
    const std::scoped_lock lock(m_pen_mutex);
    if (m_pen_state == kRegistered)
        return false;
    if (pressure >= 1 && m_down_pressure == 0) {
        m_down_pressure = pressure;
        m_down_time = m_clock.ticks();
        QZ_LOG(kDebug) << "PEN DOWN";
        return false;
    }
    if (pressure >= 1 || m_down_pressure == 0)
        return false;
    m_down_pressure = 0;
    const auto held = m_clock.ticks() - m_down_time;
    QZ_LOG(kInfo) << "PEN UP, slot = " << held.count();
    QZ_LOG(kInfo) << " state = " << m_pen_state;
    if (held <= kShortestTap)
        return false;
    m_pen_state = kIdle;
    m_down_time = m_clock.ticks();
    post_message(m_frame, {kPenEventMessage, kPenTap, pack_position(x, y)});
    return true;
}

std::optional<int64_t> SignScreenInput::on_message(const Message& message) {
    if (message.number == kPenEventMessage) {
        if (message.lParam == -1)
            m_warning("手写屏断开连接，如果还没有签名请勿进行签名操作！");
        else
            m_pen_event(static_cast<int>(message.wParam), message.lParam);
        return 0;
    }
    if (message.number == kWinTabPacket) {
        on_wintab_packet(message);
        return 0;
    }
    if (message.number == kWinTabPacketExt) {
        on_wintab_key(message);
        return 0;
    }
    if (message.number == kKeyFeedMessage) {
        if (message.wParam == kKeyFeedTag && (message.lParam == kPenScrollDown || message.lParam == kPenScrollUp)) {
            QZ_LOG(kInfo) << "key press: lparam = " << message.lParam;
            m_pen_event(static_cast<int>(message.lParam), 0);
        }
        return 0;
    }
    if (message.number != WM_SIGNINPUT)
        return std::nullopt;
    switch (static_cast<SignInput>(message.wParam & 0xFFFF)) {
        case SignInput::kRegister: {
            QZ_LOG(kInfo) << "HWInput handle received";
            m_input = static_cast<WindowHandle>(message.lParam);
            if (m_wintab && m_context && m_devices.script_device <= SCREEN_EGALAXY185)
                m_wintab->enable(m_context, 1);
            const std::scoped_lock lock(m_pen_mutex);
            m_pen_state = kRegistered;
            break;
        }
        case SignInput::kCaptureFlag: m_capture_flag = message.lParam; break;
        case SignInput::kPenPoint:
            if (inside_input_window(message.lParam))
                post_message(m_input, {WM_SIGNINPUT, message.wParam, message.lParam});
            break;
        case SignInput::kFinished: {
            m_input = WindowHandle::kNone;
            m_capture_flag = 0;
            if (m_wintab && m_context && m_devices.script_device <= SCREEN_EGALAXY185)
                m_wintab->enable(m_context, 0);
            const std::scoped_lock lock(m_pen_mutex);
            m_pen_state = kFinished;
            break;
        }
        case SignInput::kDeviceInfo:
            send_message(m_input, {WM_SIGNINPUT, static_cast<uint64_t>(SignInput::kDeviceInfo),
                                   reinterpret_cast<int64_t>(m_device_info.c_str())});
            break;
    }
    return 0;
}

void SignScreenInput::cancel_capture() {
    if (platform::is_window(m_input))
        post_message(m_input, {WM_SIGNINPUT_BUTTON, 0, static_cast<int64_t>(SignButton::kCancel)});
    m_input = WindowHandle::kNone;
    m_capture_flag = 0;
}
