// Reads as much of a report descriptor (HID 1.11, section 6.2.2) as tells collections and report lengths.

#include <algorithm>
#include <map>

#include "devices/hid.h"

namespace platform {
namespace {

/// An item's first byte without its two size bits.
enum Item : uint8_t {
    kUsagePage = 0x04,
    kUsage = 0x08,
    kReportSize = 0x74,
    kInput = 0x80,
    kReportId = 0x84,
    kOutput = 0x90,
    kReportCount = 0x94,
    kCollection = 0xA0,
    kPush = 0xA4,
    kFeature = 0xB0,
    kPop = 0xB4,
    kEndCollection = 0xC0,
};
constexpr uint8_t kSizeBits = 0x03;
constexpr uint8_t kTypeBits = 0x0C;
constexpr uint8_t kLongItem = 0xFE;
constexpr uint64_t kMaxReportBits = 16384 * 8;

class DescriptorReader {
public:
    /// False when the item makes no sense here.
    bool take(uint8_t item, uint32_t value) {
        switch (item) {
            case kUsagePage: m_globals.usage_page = static_cast<uint16_t>(value); break;
            case kReportSize: m_globals.report_size = value; break;
            case kReportCount: m_globals.report_count = value; break;
            case kReportId: m_globals.report_id = static_cast<uint8_t>(value); break;
            case kUsage: m_usage = m_usage.value_or(value); break;
            case kPush: m_pushed.push_back(m_globals); break;
            case kPop: return pop();
            default: return (item & kTypeBits) != 0 || take_main(item);
        }
        return true;
    }

    const std::vector<HidCollection>& collections() const { return m_complete; }

private:
    struct Globals {
        uint16_t usage_page = 0;
        uint32_t report_size = 0;
        uint32_t report_count = 0;
        uint8_t report_id = 0;
    };

    bool pop() {
        if (m_pushed.empty())
            return false;
        m_globals = m_pushed.back();
        m_pushed.pop_back();
        return true;
    }

    bool take_main(uint8_t item) {
        const uint32_t usage = std::exchange(m_usage, std::nullopt).value_or(0);
        switch (item) {
            case kCollection:
                if (m_depth++ == 0)
                    begin_collection(usage);
                return true;
            case kEndCollection:
                if (--m_depth == 0)
                    m_complete.push_back(m_open);
                return m_depth >= 0;
            case kInput: m_open.input_ids.insert(m_globals.report_id); return add_fields(item, m_open.input_length);
            case kOutput: return add_fields(item, m_open.output_length);
            case kFeature: return add_fields(item, m_open.feature_length);
            default: return true;
        }
    }

    void begin_collection(uint32_t usage) {
        const auto own_page = static_cast<uint16_t>(usage >> 16);
        m_open = {own_page != 0 ? own_page : m_globals.usage_page, static_cast<uint16_t>(usage)};
        m_bits.clear();
    }

    bool add_fields(uint8_t kind, size_t& longest) {
        uint64_t& bits = m_bits[{kind, m_globals.report_id}];
        bits += uint64_t{m_globals.report_size} * m_globals.report_count;
        longest = std::max<size_t>(longest, 1 + (bits + 7) / 8);
        return bits <= kMaxReportBits;
    }

    Globals m_globals;
    std::vector<Globals> m_pushed;
    std::optional<uint32_t> m_usage;
    int m_depth = 0;
    HidCollection m_open;
    std::map<std::pair<uint8_t, uint8_t>, uint64_t> m_bits;  ///< by kind of report and report id
    std::vector<HidCollection> m_complete;
};

size_t data_size(ByteView item) {
    constexpr size_t kShortSizes[] = {0, 1, 2, 4};
    return item[0] == kLongItem && item.size() > 1 ? 2 + item[1] : kShortSizes[item[0] & kSizeBits];
}

}  // namespace

std::vector<HidCollection> parse_report_descriptor(ByteView descriptor) {
    DescriptorReader reader;
    while (!descriptor.empty() && data_size(descriptor) < descriptor.size()) {
        const size_t size = data_size(descriptor);
        uint32_t value = 0;
        for (size_t i = size; i > 0; --i)
            value = value << 8 | descriptor[i];
        if (!reader.take(descriptor[0] & ~kSizeBits, value))
            break;
        descriptor = descriptor.subspan(1 + size);
    }
    return reader.collections();
}

}  // namespace platform
