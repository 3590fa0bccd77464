#pragma once

#include <cstdint>

#include "UartLink.h"

// Report-level and byte-level access to one HID device chosen by its ids: the counterpart of UartLink, with the same
// byte callback, results and error scheme (1 success, 0 failure with errno set).
//
// Only exchanges and HID_SetParam take the named lock that all processes of this user share. Single reports,
// HID_Read and HID_Write take none: issue them from one thread at a time.

constexpr int kHidNotOpen = kSerialNotOpen;
constexpr int kHidReadTimeout = kSerialReadTimeout;
constexpr int kHidWriteTimeout = kSerialWriteTimeout;
constexpr int kHidWrongLength = 0x20000201;

#pragma GCC visibility push(default)
extern "C" {

/// Opens the first present HID collection with these ids; the lengths given back do not count the report id.
/// `reportId` goes in front of every output report. A transfer mode other than 0 makes every transfer fail.
int32_t HID_Open(int32_t vendorId, int32_t productId, int32_t reportId, int32_t transferMode, int16_t* inputLength,
                 int16_t* outputLength);
int32_t HID_Close();
int32_t HID_SetParam(int32_t reportId, int32_t transferMode);
/// Drops the input reports that are waiting.
int32_t HID_ClearReadBuffer();
/// One input report without its id; `length` must be the input length.
int32_t HID_GetReport(uint8_t* buffer, int32_t length, int32_t timeoutMs);
/// One output report; `length` must be the output length.
int32_t HID_SetReport(const uint8_t* buffer, int32_t length, int32_t timeoutMs);
/// Any number of bytes, as output reports; the last is filled up with zeros.
int32_t HID_Write(const uint8_t* data, int32_t length, int32_t timeoutMs);
/// Feeds the bytes of successive input reports to the callback until it reports a complete message. The rest of
/// that report is dropped.
int32_t HID_Read(SerialByteCallback callback, int32_t timeoutMs);
/// Flushes the input, writes, and reads with the time that is left.
int32_t HID_Write_Read(SerialByteCallback callback, const uint8_t* data, int32_t length, int32_t timeoutMs);
}
#pragma GCC visibility pop
