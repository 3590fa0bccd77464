#pragma once

#include <cerrno>
#include <cstdint>

// Byte-level access to one serial port. Every function gives 1 for success and 0 for failure; after a failure errno
// holds one of the codes below, or the system's own reason.
//
// Reads, writes and exchanges are serialised across all processes of this user by named locks; an exchange takes the
// exchange lock, then the write lock, then the read lock. Use either the background reader or SP_Read and
// SP_Write_Read at a time.
//
// A line that hangs up, as when an adapter is unplugged, ends SP_Read and SP_Write_Read at once with kSerialHungUp,
// and ends the background reader; a write to it fails with kSerialShortWrite. No wait outlasts its time-out.

/// Gets each received byte, 0 to 255. For SP_Read and SP_Write_Read a non-zero result means that the expected message
/// is complete; the background reader ignores it.
using SerialByteCallback = int32_t (*)(int32_t byte);

constexpr int kSerialPortTooHigh = 0x20000101;
constexpr int kSerialNotOpen = 0x20000102;
constexpr int kSerialReadTimeout = 0x20000104;
constexpr int kSerialWriteTimeout = 0x20000106;
constexpr int kSerialLockAbandoned = 0x20000109;
constexpr int kSerialShortWrite = 0x2000010A;
/// The system's own reason: the line has hung up.
constexpr int kSerialHungUp = EIO;

#pragma GCC visibility push(default)
extern "C" {

/// Port 1 to 255 (COM1 and on); 8 data bits, no parity; stop bits 0 one, 2 two. One and a half (1) exists only for five
/// data bits and is refused with EINVAL, as are other codes and unlisted baud rates. Closes the port that is open
/// first.
int32_t SP_Open(int32_t port, int32_t baudRate, int32_t stopBits);
int32_t SP_Close();
/// Drops what has been received and not read.
int32_t SP_ClearReadBuffer();
int32_t SP_Write(const uint8_t* data, int32_t length, int32_t timeoutMs);
/// Succeeds only when the callback reports a complete message within the time; bytes alone do not.
int32_t SP_Read(SerialByteCallback callback, int32_t timeoutMs);
/// Clears the receive buffer, writes, and reads with the time that is left.
int32_t SP_Write_Read(SerialByteCallback callback, const uint8_t* data, int32_t length, int32_t timeoutMs);
/// Hands every byte to the callback on a thread of its own. 1 also when it runs already.
int32_t SP_BeginRead(SerialByteCallback callback);
/// Stops the background reader and waits for it, up to the time-out while its callback runs (a negative time-out
/// waits as long as the callback takes). 1 also when none runs. Called from the reader's own callback, or when the
/// time-out passes, it waits no longer: the reader hands on no further byte and ends when the callback returns.
int32_t SP_EndRead(int32_t timeoutMs);
}
#pragma GCC visibility pop
