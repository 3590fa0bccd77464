#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "TabletBridge.h"
#include "devices/hid.h"
#include "stroke_filter.h"

namespace tablet {

/// The writing area's band of raw y, mapped onto 0..3072. Outside it the pressure is dropped.
struct MappedY {
    int y;
    int pressure;
};
MappedY map_y(uint16_t raw_y, int pressure);

/// The last packets, for the exports to take. Holds at most 31 unread; a write beyond that drops the oldest.
class PacketRing {
public:
    void write(const TabletPacket& packet);
    bool take(TabletPacket& out);
    void clear();

private:
    static constexpr int kSlots = 32;

    std::mutex m_mutex;
    TabletPacket m_slots[kSlots]{};
    int m_read = 0;
    int m_write = 0;
};

/// An event that lets one waiter through for each signal, like the tablet's answer to one command.
class AnswerEvent {
public:
    void signal();
    void reset();
    /// Takes the signal; false when none came in time.
    bool wait(std::chrono::milliseconds patience);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
};

/// How long the tablet is given: to answer each command (in tries of `answer`), and to settle after a command.
struct Patience {
    std::chrono::milliseconds answer{5000};
    int tries = 3;
    std::chrono::milliseconds pause{100};
};

/// One tablet, its reader thread and its notifications. The exports use one for the whole process.
class Tablet {
public:
    explicit Tablet(Patience patience = {}) : m_patience(patience) {}
    ~Tablet();

    int32_t init(PenDeviceInfo& info, int32_t& message, platform::WindowHandle window);
    int32_t take_packet(TabletPacket* out);
    int32_t clear();
    int32_t close();

    /// What the reader thread does with one input report.
    void handle(ByteView report);

private:
    struct Reader;

    bool is_open();
    bool open_tablet();
    void watch_plugging();
    void command(uint8_t code);
    bool answered();
    void emit(const TabletPacket& packet, uint64_t wparam, int64_t lparam);
    void emit_pen(int x, uint16_t raw_y, int pressure);

    Patience m_patience;
    PacketRing m_ring;
    AnswerEvent m_answer;
    std::atomic<platform::WindowHandle> m_window = platform::WindowHandle::kNone;
    std::atomic<uint32_t> m_message = kTabletMessage;

    std::mutex m_mutex;  // guards the reader and the product id
    std::shared_ptr<Reader> m_reader;
    std::thread m_reader_thread;
    uint16_t m_product = 0;

    std::once_flag m_watching;
    platform::Waker m_stop_watching;
    std::thread m_watcher;

    // Written by the reader thread only, before it signals an answer.
    uint8_t m_information[8]{};
    StrokeFilter m_filter;
    bool m_pen_down = false;
};

}  // namespace tablet
