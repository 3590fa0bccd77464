#pragma once

/* The codes and structures of GM/T 0016 that every SKF library shares, for C and C++.
 *
 * The standard's ULONG and BOOL have 32 bits. They are written uint32_t and int32_t here, because other headers on
 * this platform give those names other widths. Numbers in a blob are big-endian and stand at the end of their field. */

#include <stdint.h>

#define SAR_OK 0u
#define SAR_FAIL 0x0A000001u
#define SAR_UNKNOWNERR 0x0A000002u
#define SAR_NOTSUPPORTYETERR 0x0A000003u
#define SAR_FILEERR 0x0A000004u
#define SAR_INVALIDHANDLEERR 0x0A000005u
#define SAR_INVALIDPARAMERR 0x0A000006u
#define SAR_READFILEERR 0x0A000007u
#define SAR_WRITEFILEERR 0x0A000008u
#define SAR_NAMELENERR 0x0A000009u
#define SAR_KEYUSAGEERR 0x0A00000Au
#define SAR_MODULUSLENERR 0x0A00000Bu
#define SAR_NOTINITIALIZEERR 0x0A00000Cu
#define SAR_OBJERR 0x0A00000Du
#define SAR_MEMORYERR 0x0A00000Eu
#define SAR_TIMEOUTERR 0x0A00000Fu
#define SAR_INDATALENERR 0x0A000010u
#define SAR_INDATAERR 0x0A000011u
#define SAR_GENRANDERR 0x0A000012u
#define SAR_HASHOBJERR 0x0A000013u
#define SAR_HASHERR 0x0A000014u
#define SAR_GENRSAKEYERR 0x0A000015u
#define SAR_RSAMODULUSLENERR 0x0A000016u
#define SAR_CSPIMPRTPUBKEYERR 0x0A000017u
#define SAR_RSAENCERR 0x0A000018u
#define SAR_RSADECERR 0x0A000019u
#define SAR_HASHNOTEQUALERR 0x0A00001Au
#define SAR_KEYNOTFOUNTERR 0x0A00001Bu
#define SAR_CERTNOTFOUNTERR 0x0A00001Cu
#define SAR_NOTEXPORTERR 0x0A00001Du
#define SAR_DECRYPTPADERR 0x0A00001Eu
#define SAR_MACLENERR 0x0A00001Fu
#define SAR_BUFFER_TOO_SMALL 0x0A000020u
#define SAR_KEYINFOTYPEERR 0x0A000021u
#define SAR_NOT_EVENTERR 0x0A000022u
#define SAR_DEVICE_REMOVED 0x0A000023u
#define SAR_PIN_INCORRECT 0x0A000024u
#define SAR_PIN_LOCKED 0x0A000025u
#define SAR_PIN_INVALID 0x0A000026u
#define SAR_PIN_LEN_RANGE 0x0A000027u
#define SAR_USER_ALREADY_LOGGED_IN 0x0A000028u
#define SAR_USER_PIN_NOT_INITIALIZED 0x0A000029u
#define SAR_USER_TYPE_INVALID 0x0A00002Au
#define SAR_APPLICATION_NAME_INVALID 0x0A00002Bu
#define SAR_APPLICATION_EXISTS 0x0A00002Cu
#define SAR_USER_NOT_LOGGED_IN 0x0A00002Du
#define SAR_APPLICATION_NOT_EXISTS 0x0A00002Eu
#define SAR_FILE_ALREADY_EXIST 0x0A00002Fu
#define SAR_NO_ROOM 0x0A000030u
#define SAR_FILE_NOT_EXIST 0x0A000031u
#define SAR_REACH_MAX_CONTAINER_COUNT 0x0A000032u

/* Algorithms (GM/T 0006). */
#define SGD_SM3 0x00000001u
#define SGD_SHA1 0x00000002u
#define SGD_SHA256 0x00000004u
#define SGD_SM1_ECB 0x00000101u
#define SGD_SM1_CBC 0x00000102u
#define SGD_SSF33_ECB 0x00000201u
#define SGD_SSF33_CBC 0x00000202u
#define SGD_SMS4_ECB 0x00000401u
#define SGD_SMS4_CBC 0x00000402u
#define SGD_RSA 0x00010000u
#define SGD_SM2_1 0x00020100u /* signature */
#define SGD_SM2_2 0x00020200u /* key exchange */
#define SGD_SM2_3 0x00020400u /* encryption */

/* Kinds of PIN. */
#define ADMIN_TYPE 0u
#define USER_TYPE 1u

/* Who may read, write or create a file. */
#define SECURE_NEVER_ACCOUNT 0x00u
#define SECURE_ADM_ACCOUNT 0x01u
#define SECURE_USER_ACCOUNT 0x10u
#define SECURE_ANYONE_ACCOUNT 0xFFu

#define MAX_RSA_MODULUS_LEN 256
#define MAX_RSA_EXPONENT_LEN 4
#define ECC_MAX_FIELD_LEN 64
#define MAX_IV_LEN 32

typedef void* HANDLE;
typedef HANDLE DEVHANDLE;
typedef HANDLE HAPPLICATION;
typedef HANDLE HCONTAINER;

#pragma pack(push, 1)

typedef struct VERSION {
    uint8_t major;
    uint8_t minor;
} VERSION;

typedef struct RSAPUBLICKEYBLOB {
    uint32_t AlgID;
    uint32_t BitLen;
    uint8_t Modulus[MAX_RSA_MODULUS_LEN];
    uint8_t PublicExponent[MAX_RSA_EXPONENT_LEN];
} RSAPUBLICKEYBLOB;

typedef struct RSAPRIVATEKEYBLOB {
    uint32_t AlgID;
    uint32_t BitLen;
    uint8_t Modulus[MAX_RSA_MODULUS_LEN];
    uint8_t PublicExponent[MAX_RSA_EXPONENT_LEN];
    uint8_t PrivateExponent[MAX_RSA_MODULUS_LEN];
    uint8_t Prime1[MAX_RSA_MODULUS_LEN / 2];
    uint8_t Prime2[MAX_RSA_MODULUS_LEN / 2];
    uint8_t Prime1Exponent[MAX_RSA_MODULUS_LEN / 2];
    uint8_t Prime2Exponent[MAX_RSA_MODULUS_LEN / 2];
    uint8_t Coefficient[MAX_RSA_MODULUS_LEN / 2];
} RSAPRIVATEKEYBLOB;

typedef struct ECCPUBLICKEYBLOB {
    uint32_t BitLen;
    uint8_t XCoordinate[ECC_MAX_FIELD_LEN];
    uint8_t YCoordinate[ECC_MAX_FIELD_LEN];
} ECCPUBLICKEYBLOB;

typedef struct ECCPRIVATEKEYBLOB {
    uint32_t BitLen;
    uint8_t PrivateKey[ECC_MAX_FIELD_LEN];
} ECCPRIVATEKEYBLOB;

typedef struct ECCSIGNATUREBLOB {
    uint8_t r[ECC_MAX_FIELD_LEN];
    uint8_t s[ECC_MAX_FIELD_LEN];
} ECCSIGNATUREBLOB;

/* Cipher runs on for CipherLen bytes: allocate that much more than the structure. */
typedef struct ECCCIPHERBLOB {
    uint8_t XCoordinate[ECC_MAX_FIELD_LEN];
    uint8_t YCoordinate[ECC_MAX_FIELD_LEN];
    uint8_t HASH[32];
    uint32_t CipherLen;
    uint8_t Cipher[1];
} ECCCIPHERBLOB;

/* An SM2 key pair under a session key, and that session key under the container's signing key. */
typedef struct ENVELOPEDKEYBLOB {
    uint32_t Version;
    uint32_t ulSymmAlgID;
    uint32_t ulBits;
    uint8_t cbEncryptedPriKey[ECC_MAX_FIELD_LEN];
    ECCPUBLICKEYBLOB PubKey;
    ECCCIPHERBLOB ECCCipherBlob;
} ENVELOPEDKEYBLOB;

typedef struct BLOCKCIPHERPARAM {
    uint8_t IV[MAX_IV_LEN];
    uint32_t IVLen;
    uint32_t PaddingType; /* 0 for none, 1 for PKCS#5 */
    uint32_t FeedBitLen;
} BLOCKCIPHERPARAM;

typedef struct FILEATTRIBUTE {
    char FileName[32];
    uint32_t FileSize;
    uint32_t ReadRights;
    uint32_t WriteRights;
} FILEATTRIBUTE;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(RSAPUBLICKEYBLOB) == 268 && sizeof(RSAPRIVATEKEYBLOB) == 1164);
static_assert(sizeof(ECCPUBLICKEYBLOB) == 132 && sizeof(ECCPRIVATEKEYBLOB) == 68 && sizeof(ECCSIGNATUREBLOB) == 128);
static_assert(sizeof(ECCCIPHERBLOB) == 165 && sizeof(ENVELOPEDKEYBLOB) == 373);
static_assert(sizeof(BLOCKCIPHERPARAM) == 44 && sizeof(FILEATTRIBUTE) == 44);
#endif
