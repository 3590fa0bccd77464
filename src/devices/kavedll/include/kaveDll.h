#pragma once

/* The OTG key through the SKF interface of GM/T 0016, and this device family's own functions. For C and C++; the
 * library is otg/libPadKeyLib.so. Comments here tell only what the standard does not.
 *
 * Results: 0; 0xFFFFFFFF for a bad argument; 0x0A000003 when the device cannot be reached or its reply is malformed;
 * 0x0A000000 plus the status with which the device refuses; 0x0A00002B for an application that is not open;
 * 0x0C00000A when the library's lock cannot be had. Calls from all threads and processes of a user take turns.
 *
 * The length that goes with an output buffer brings in its capacity and takes out the length of the result. A null
 * buffer asks for the length; one that is too small gives SAR_BUFFER_TOO_SMALL and the length. Names and PINs go to the
 * device as they are. A length of the caller's bytes beyond what the library could need for that argument is a bad
 * argument before a byte is read. A file write, a certificate and a PIN change count only once the key shows that it
 * holds them.
 *
 * A verified PIN belongs to the application handle that was given it and to what was opened through it: every other
 * handle, of this process or another, finds the application logged out, and closing the application, disconnecting or
 * the end of the process logs it out. A call through a handle that has shown no PIN logs its application out on the
 * key first, so another handle that had shown it must show it again. */

#include "skf_types.h"

#define DEV_EVENT_INSERTED 1u
#define DEV_EVENT_REMOVED 2u
#define DEV_INIT_BLOCK_SIZE 228
#define KV_MAX_PATHS 16
#define KV_PATH_SIZE 128

#pragma pack(push, 1)
/* 286 bytes: this family has no fields for buffer sizes. */
typedef struct DEVINFO {
    VERSION Version;
    char Manufacturer[64];
    char Issuer[64];
    char Label[32];
    char SerialNumber[32];
    VERSION HWVersion;
    VERSION FirmwareVersion;
    uint32_t AlgSymCap;
    uint32_t AlgAsymCap;
    uint32_t AlgHashCap;
    uint32_t DevAuthAlgId;
    uint32_t TotalSpace;
    uint32_t FreeSpace;
    uint8_t Reserved[64];
} DEVINFO;
#pragma pack(pop)

#include "skf_functions.h"

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

/* ---- Devices ---- */

/* SKF_WaitForDevEvent: Waits until the first device comes or goes, and gives its label and the length of that
 * without its zero. SKF_CancelWaitForDevEvent ends the wait with SAR_FAIL. */
/* SKF_EnumDev: A name is the label and the place in the drive scan: "K2". Unless bPresent is 1, only names that
 * were listed before are looked for. SAR_FAIL when there is none. */
/* SKF_ConnectDev: SAR_UNKNOWNERR when no device has this name. */
/* SKF_GetDevState: 1 when a device with this name, or this label, accepts the default authentication key; else 0. */
/* SKF_LockDev: ulTimeOut is the lifetime of the lock in milliseconds, 0 for no end. Other handles wait meanwhile. */
/* SKF_Transmit: The command is CLA, INS, P1, P2, Lc and Le (16 bits each, little-endian) and the data. */
/* The first key device, CD-ROMs before disks. 1 for success, else 0. */
int32_t KV_OpenDev(DEVHANDLE* phDev);
/* The CD-ROM units of keys and fingerprint devices, in KV_MAX_PATHS slots of KV_PATH_SIZE bytes. */
uint32_t KV_GetDeviceListFullName(uint32_t* pulCount, char* szPaths);
uint32_t KV_OpenDeviceExFull(const char* szPath, DEVHANDLE* phDev);

/* ---- Authentication and maintenance ---- */

/* SKF_DevAuth: 1 for any failure but a bad argument. */
/* Authenticates with the 16-byte key, or with the default one. 1 for success, else 0. */
int32_t ExterAuth(DEVHANDLE hDev, const uint8_t* pbKey);
/* Completes the block of DEV_INIT_BLOCK_SIZE bytes in place, with the channel key among other things, and sends it. */
uint32_t DevInit(DEVHANDLE hDev, uint8_t* pbBlock);
/* Writes the file to the device's CD-ROM area, filled up to whole blocks of 2048 bytes. */
uint32_t SKF_FormatCD(DEVHANDLE hDev, const char* szFilePath);
uint32_t KAVE_RandXN(DEVHANDLE hDev, uint32_t ulCount);
uint32_t KAVE_GenPrime(DEVHANDLE hDev, uint8_t* pbPrime, uint32_t ulLen);
uint32_t KAVE_Clear(DEVHANDLE hDev, uint8_t p1);
uint32_t KV_TestAlg(DEVHANDLE hDev);
/* Up to 32 bytes. */
uint32_t KV_ReadChipSN(DEVHANDLE hDev, uint8_t* pbSerial);
/* SM4 in ECB mode, without a device. 255, and nothing written, unless ulLen is whole blocks. */
uint32_t SMS4_ENC(const uint8_t* pbKey, const uint8_t* pbInput, uint8_t* pbOutput, uint32_t ulLen);

/* ---- Applications and PINs ---- */

/* SKF_OpenApplication: At most 16 are open at a time; then SAR_MEMORYERR. */
/* SKF_ClearSecureState: Closes the handle too. */

/* ---- Files ---- */

/* SKF_CreateFile: A name has at most 31 bytes. Only the first 65536 bytes of a file can be read and written. */
/* SKF_ReadFile: ulSize is the capacity of the buffer. Without a buffer the length is given as 1024. */

/* ---- RSA ---- */

/* The device's reply as it is: up to 1164 bytes. */
uint32_t GenExtRSAKey_Raw(DEVHANDLE hDev, uint32_t ulBitsLen, uint8_t* pbReply);
/* The blob has 520 bytes: an RSAPUBLICKEYBLOB whose exponent stands at offset 516 instead. */
uint32_t SKF_GenRSAKeyPairTRNQ(HCONTAINER hContainer, uint32_t ulBitsLen, uint8_t p1, uint8_t* pbBlob);
uint32_t SKF_ImportRSAKey(HCONTAINER hContainer, const RSAPRIVATEKEYBLOB* pBlob, uint8_t p1);
uint32_t SKF_ExtKeyOperation(HCONTAINER hContainer, uint16_t usParameter, uint8_t p1, uint8_t p2,
                             const uint8_t* pbInput, uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen);

/* ---- SM2 ---- */

/* SKF_ECCExportSessionKey: Leave room for a Cipher of 32 bytes. */

/* ---- Session keys and ciphers ---- */

/* SKF_CloseHandle: For keys, agreements, digests and MACs. Closing a MAC closes its key on the device. */

/* ---- Diagnostics ---- */

/* GBK, at most 32 bytes with its zero. */
uint32_t KAVE_GetErrorString(uint32_t ulCode, char* szText);
/* Appends up to 1999 characters to "./Log.log". 0 when that cannot be done. */
int32_t Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void hex_dump_mem(const void* data, uint32_t length);

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop
