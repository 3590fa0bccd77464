#include <gmock/gmock.h>

#include <cerrno>
#include <functional>

#include "HidLink.h"
#include "sim/hid_echo.h"
#include "support/wait.h"

using testing::ElementsAre;

namespace {

constexpr uint16_t kVendor = 0x1234;
constexpr uint16_t kProduct = 0x5678;
constexpr uint8_t kReportId = 4;

int g_bytes_seen = 0;

int32_t complete_on_third(int32_t) {
    return ++g_bytes_seen == 3;
}

class HidLink : public testing::Test {
protected:
    ~HidLink() override { HID_Close(); }

    void open() {
        int16_t input = 0;
        int16_t output = 0;
        ASSERT_EQ(HID_Open(kVendor, kProduct, kReportId, 0, &input, &output), 1);
        EXPECT_EQ(input, 6);
        EXPECT_EQ(output, 8);
    }

    sim::HidEcho m_device{"echo", kVendor, kProduct, kReportId, 6, 8};
};

TEST_F(HidLink, WritesAnyLengthAsWholeReports) {
    open();
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    m_device.keep_quiet(true);
    ASSERT_EQ(HID_Write(data, 10, 1000), 1);
    ASSERT_TRUE(support::wait_until([&] { return m_device.outputs().size() == 2; }));
    EXPECT_THAT(m_device.outputs(),
                ElementsAre(Bytes{kReportId, 1, 2, 3, 4, 5, 6, 7, 8}, Bytes{kReportId, 9, 10, 0, 0, 0, 0, 0, 0}));
}

TEST_F(HidLink, AnExchangeReadsUntilTheCallbackIsSatisfied) {
    open();
    const uint8_t data[8] = {0xA1, 0xA2, 0xA3, 0xA4};
    HID_Write(data, 8, 1000);  // an answer left from before, which the exchange drops
    // The device answers before it notes the report, so the stale answer is here once the report is noted.
    ASSERT_TRUE(support::wait_until([&] { return m_device.outputs().size() == 1; }));
    g_bytes_seen = 0;
    ASSERT_EQ(HID_Write_Read(complete_on_third, data, 4, 2000), 1);
    EXPECT_EQ(g_bytes_seen, 3) << "the rest of the report is dropped";

    uint8_t report[6] = {};
    errno = 0;
    EXPECT_EQ(HID_GetReport(report, 6, 50), 0) << "nothing else came";
    EXPECT_EQ(errno, kHidReadTimeout);

    HID_Write(data, 8, 1000);
    ASSERT_EQ(HID_GetReport(report, 6, 1000), 1);
    EXPECT_THAT(report, ElementsAre(0xA1, 0xA2, 0xA3, 0xA4, 0, 0));
}

TEST_F(HidLink, AShorterInputReportIsFilledUpWithZeros) {
    open();
    m_device.send(Bytes{kReportId, 7, 8, 9});
    uint8_t report[6] = {1, 1, 1, 1, 1, 1};
    ASSERT_EQ(HID_GetReport(report, 6, 1000), 1) << errno;
    EXPECT_THAT(report, ElementsAre(7, 8, 9, 0, 0, 0));
}

TEST_F(HidLink, RefusesWrongLengthsAndASetTransferMode) {
    open();
    uint8_t buffer[9] = {};
    const struct {
        const char* name;
        std::function<int32_t()> call;
        int error;
    } cases[] = {
        {"input length + 1", [&] { return HID_GetReport(buffer, 7, 10); }, kHidWrongLength},
        {"output length - 1", [&] { return HID_SetReport(buffer, 7, 10); }, kHidWrongLength},
        {"mode set", [&] { return HID_SetParam(kReportId, 1) && HID_SetReport(buffer, 8, 10); }, EPROTO},
        {"mode still set", [&] { return HID_GetReport(buffer, 6, 10); }, EPROTO},
    };
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    EXPECT_TRUE(m_device.outputs().empty());
}

TEST_F(HidLink, OpensOnlyAMatchingDevice) {
    int16_t input = -1;
    int16_t output = -1;
    EXPECT_EQ(HID_Open(kVendor, kProduct + 1, kReportId, 0, &input, &output), 0);
    EXPECT_EQ(input, -1);
    const uint8_t data[1] = {};
    EXPECT_EQ(HID_Write(data, 1, 100), 0);
    EXPECT_EQ(errno, kHidNotOpen);
}

}  // namespace
