#pragma once

/* The USB token through the SKF interface of GM/T 0016. For C and C++; the library is libGmToken.so. Comments here
 * tell only what the standard does not.
 *
 * Tokens are found on PC/SC readers whose name holds "ZN USB TOKEN TORVEX" and as SCSI CD-ROM units of the family
 * "ven_zn_vemo&prod_torvexauto". All calls on one token, from any thread or process of the user, take turns; a call
 * of the thread that holds SKF_LockDev goes on. Every call is traced to "gmtoken.txt" in the user's temporary folder,
 * without PINs, keys or protected file contents.
 *
 * The length that goes with an output buffer brings in its capacity and takes out the length of the result. A null
 * buffer asks for the length; one that is too small gives SAR_BUFFER_TOO_SMALL and the length; nothing is written
 * beyond the result. A length of the caller's bytes beyond what the library could need for that argument (64 MiB of
 * data for a cipher or digest, 64 KiB of random, a file's 65535 bytes, ...) gives SAR_INVALIDPARAMERR before a byte is
 * read. A write to the token, a file it makes, a PIN it changes and an SM2 key pair it imports count only once the
 * token shows that it holds them.
 *
 * A digest, a cipher or a key import uses the one such engine of a token: from Init to Final a handle holds it,
 * waiting at most 20 s for another to finish (then SAR_TIMEOUTERR). A handle whose engine a later call took answers
 * SAR_FAIL. The token holds one session key that it unwrapped (SKF_ImportSessionKey, or the key of an envelope): the
 * handle of an earlier one answers SAR_FAIL at Init. SM1 and SSF33 run on the token only. A step that fails (other
 * than with SAR_BUFFER_TOO_SMALL, after which the caller asks again) ends the sequence and lets the engine go. Any
 * thread may end a sequence that another began, and a process that ends lets go of what it held. A forked child is a
 * process of its own: it holds nothing of its parent's.
 *
 * Handles follow the token, not what they saw when they were made: a container handle names one container for its
 * life, and once that container is deleted, through any handle or in another process, or its application is, the
 * handle answers SAR_INVALIDHANDLEERR. Lists of applications, files and containers, and the certificates of a
 * container, are what the token holds at the time of the call. PINs and keys are wiped from memory when the library
 * is done with them. */

#include "skf_types.h"

#pragma pack(push, 1)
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
    uint32_t MaxECCBufferSize;
    uint32_t MaxBufferSize;
    uint8_t Reserved[64];
} DEVINFO;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DEVINFO) == 294);
#endif

#include "skf_functions.h"

/* What the library adds to the standard, function by function. */
/* ---- Devices ---- */

/* SKF_WaitForDevEvent: Not offered: SAR_NOTSUPPORTYETERR. */
/* SKF_EnumDev: The tokens of a scan that began after the call. SAR_OK also when the buffer is too small: *pulSize
 * tells. */
/* SKF_GetDevState: 1 when the last scan found the token. */
/* SKF_LockDev: 0xFFFFFFFF waits without end; SAR_TIMEOUTERR when the time runs out. */
/* SKF_Transmit: Not offered. */
/* SKF_DevAuth: The 16 bytes are the challenge of SKF_GenRandom and eight zero bytes, enciphered under DevAuthAlgId. */
/* SKF_CloseHandle: For a handle of a digest or a session key, closed by the thread that made it. */

/* ---- Applications, PINs and files ---- */

/* SKF_CreateApplication: Needs SKF_DevAuth first. PINs have at least 6 bytes and at most 4096, taken whole;
 * SAR_PIN_LEN_RANGE otherwise, here and wherever a PIN is given. */
/* SKF_VerifyPIN: A verified PIN holds for the thread that verified it, through that handle. */
/* SKF_CreateFile: At most 16 files of at most 65535 bytes in an application. */

/* ---- Containers and certificates ---- */

/* SKF_ExportPublicKey: bSignFlag 1 is the signing key; any other value the exchange key. */
/* SKF_ImportCertificate: bSignFlag other than 0 is the signing certificate. A certificate that takes the place of
 * another is written first, and the old one deleted only once it stands: when the call fails, the old one is still
 * there. The token needs room for both meanwhile. */

/* ---- RSA ---- */

/* SKF_ImportRSAKeyPair: The key pair is the DER RSAPrivateKey, padded and enciphered in ECB under the wrapped
 * session key. */
/* SKF_RSASignData: Signs the bytes as they are, at most the key's size less 11. */
/* SKF_RSAVerify: At most 117 bytes, compared with the end of what was signed. */

/* ---- SM2 ---- */

/* SKF_ECCSignData: pbData is the digest e, Z included. */
/* SKF_ECCVerify: A signature that does not verify gives SAR_INVALIDPARAMERR. */
/* SKF_GenerateAgreementDataWithECC: Key agreement is not offered. */

/* ---- Session keys and ciphers: SM1 and SSF33 ---- */

/* SKF_DecryptInit: A CBC key may be given no IV: the token then chains on from what it holds. */

/* ---- Digests and MACs ---- */

/* SKF_DigestInit: SM3 with a public key and an ID starts from Z. */
/* SKF_DigestFinal: Without a buffer the length is given as 32 for either algorithm. */
/* SKF_MacInit: MACs are not offered: SAR_KEYUSAGEERR, SAR_NOTSUPPORTYETERR. */
