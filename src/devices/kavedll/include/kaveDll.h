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
 * device as they are. */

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

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

/* ---- Devices ---- */

/* Waits until the first device comes or goes, and gives its label and the length of that without its zero.
 * SKF_CancelWaitForDevEvent ends the wait with SAR_FAIL. */
uint32_t SKF_WaitForDevEvent(char* szDevName, uint32_t* pulDevNameLen, uint32_t* pulEvent);
uint32_t SKF_CancelWaitForDevEvent(void);
/* A name is the label and the place in the drive scan: "K2". Unless bPresent is 1, only names that were listed
 * before are looked for. SAR_FAIL when there is none. */
uint32_t SKF_EnumDev(int32_t bPresent, char* szNameList, uint32_t* pulSize);
/* SAR_UNKNOWNERR when no device has this name. */
uint32_t SKF_ConnectDev(const char* szName, DEVHANDLE* phDev);
uint32_t SKF_DisConnectDev(DEVHANDLE hDev);
/* 1 when a device with this name, or this label, accepts the default authentication key; else 0. */
uint32_t SKF_GetDevState(const char* szDevName, uint32_t* pulDevState);
uint32_t SKF_SetLabel(DEVHANDLE hDev, const char* szLabel);
uint32_t SKF_GetDevInfo(DEVHANDLE hDev, DEVINFO* pDevInfo);
/* ulTimeOut is the lifetime of the lock in milliseconds, 0 for no end. Other handles wait meanwhile. */
uint32_t SKF_LockDev(DEVHANDLE hDev, uint32_t ulTimeOut);
uint32_t SKF_UnlockDev(DEVHANDLE hDev);
/* The command is CLA, INS, P1, P2, Lc and Le (16 bits each, little-endian) and the data. */
uint32_t SKF_Transmit(DEVHANDLE hDev, const uint8_t* pbCommand, uint32_t ulCommandLen, uint8_t* pbData,
                      uint32_t* pulDataLen);
/* The first key device, CD-ROMs before disks. 1 for success, else 0. */
int32_t KV_OpenDev(DEVHANDLE* phDev);
/* The CD-ROM units of keys and fingerprint devices, in KV_MAX_PATHS slots of KV_PATH_SIZE bytes. */
uint32_t KV_GetDeviceListFullName(uint32_t* pulCount, char* szPaths);
uint32_t KV_OpenDeviceExFull(const char* szPath, DEVHANDLE* phDev);

/* ---- Authentication and maintenance ---- */

/* 1 for any failure but a bad argument. */
uint32_t SKF_DevAuth(DEVHANDLE hDev, const uint8_t* pbAuthData, uint32_t ulLen);
/* Authenticates with the 16-byte key, or with the default one. 1 for success, else 0. */
int32_t ExterAuth(DEVHANDLE hDev, const uint8_t* pbKey);
uint32_t SKF_ChangeDevAuthKey(DEVHANDLE hDev, const uint8_t* pbKeyValue, uint32_t ulKeyLen);
/* Completes the block of DEV_INIT_BLOCK_SIZE bytes in place, with the channel key among other things, and sends it. */
uint32_t DevInit(DEVHANDLE hDev, uint8_t* pbBlock);
/* Writes the file to the device's CD-ROM area, filled up to whole blocks of 2048 bytes. */
uint32_t SKF_FormatCD(DEVHANDLE hDev, const char* szFilePath);
uint32_t SKF_GenRandom(DEVHANDLE hDev, uint8_t* pbRandom, uint32_t ulRandomLen);
uint32_t KAVE_RandXN(DEVHANDLE hDev, uint32_t ulCount);
uint32_t KAVE_GenPrime(DEVHANDLE hDev, uint8_t* pbPrime, uint32_t ulLen);
uint32_t KAVE_Clear(DEVHANDLE hDev, uint8_t p1);
uint32_t KV_TestAlg(DEVHANDLE hDev);
/* Up to 32 bytes. */
uint32_t KV_ReadChipSN(DEVHANDLE hDev, uint8_t* pbSerial);
/* SM4 in ECB mode, without a device. 255, and nothing written, unless ulLen is whole blocks. */
uint32_t SMS4_ENC(const uint8_t* pbKey, const uint8_t* pbInput, uint8_t* pbOutput, uint32_t ulLen);

/* ---- Applications and PINs ---- */

uint32_t SKF_CreateApplication(DEVHANDLE hDev, const char* szAppName, const char* szAdminPin,
                               uint32_t dwAdminPinRetryCount, const char* szUserPin, uint32_t dwUserPinRetryCount,
                               uint32_t dwCreateFileRights, HAPPLICATION* phApplication);
/* At most 16 are open at a time; then SAR_MEMORYERR. */
uint32_t SKF_OpenApplication(DEVHANDLE hDev, const char* szAppName, HAPPLICATION* phApplication);
uint32_t SKF_DeleteApplication(DEVHANDLE hDev, const char* szAppName);
uint32_t SKF_EnumApplication(DEVHANDLE hDev, char* szAppName, uint32_t* pulSize);
uint32_t SKF_CloseApplication(HAPPLICATION hApplication);
uint32_t SKF_ChangePIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szOldPin, const char* szNewPin,
                       uint32_t* pulRetryCount);
uint32_t SKF_GetPINInfo(HAPPLICATION hApplication, uint32_t ulPINType, uint32_t* pulMaxRetryCount,
                        uint32_t* pulRemainRetryCount, int32_t* pbDefaultPin);
uint32_t SKF_VerifyPIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szPIN, uint32_t* pulRetryCount);
uint32_t SKF_UnblockPIN(HAPPLICATION hApplication, const char* szAdminPIN, const char* szNewUserPIN,
                        uint32_t* pulRetryCount);
/* Closes the handle too. */
uint32_t SKF_ClearSecureState(HAPPLICATION hApplication);

/* ---- Files ---- */

/* A name has at most 31 bytes. Only the first 65536 bytes of a file can be read and written. */
uint32_t SKF_CreateFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulFileSize, uint32_t ulReadRights,
                        uint32_t ulWriteRights);
uint32_t SKF_DeleteFile(HAPPLICATION hApplication, const char* szFileName);
uint32_t SKF_EnumFiles(HAPPLICATION hApplication, char* szFileList, uint32_t* pulSize);
uint32_t SKF_GetFileInfo(HAPPLICATION hApplication, const char* szFileName, FILEATTRIBUTE* pFileInfo);
/* ulSize is the capacity of the buffer. Without a buffer the length is given as 1024. */
uint32_t SKF_ReadFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, uint32_t ulSize,
                      uint8_t* pbOutData, uint32_t* pulOutLen);
uint32_t SKF_WriteFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, const uint8_t* pbData,
                       uint32_t ulSize);

/* ---- Containers ---- */

uint32_t SKF_CreateContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer);
uint32_t SKF_OpenContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer);
uint32_t SKF_DeleteContainer(HAPPLICATION hApplication, const char* szContainerName);
uint32_t SKF_CloseContainer(HCONTAINER hContainer);
uint32_t SKF_EnumContainer(HAPPLICATION hApplication, char* szContainerName, uint32_t* pulSize);
uint32_t SKF_GetContainerType(HCONTAINER hContainer, uint32_t* pulContainerType);
uint32_t SKF_ImportCertificate(HCONTAINER hContainer, int32_t bSignFlag, const uint8_t* pbCert, uint32_t ulCertLen);
uint32_t SKF_ExportCertificate(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbCert, uint32_t* pulCertLen);
uint32_t SKF_ExportPublicKey(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbBlob, uint32_t* pulBlobLen);

/* ---- RSA ---- */

uint32_t SKF_GenExtRSAKey(DEVHANDLE hDev, uint32_t ulBitsLen, RSAPRIVATEKEYBLOB* pBlob);
/* The device's reply as it is: up to 1164 bytes. */
uint32_t GenExtRSAKey_Raw(DEVHANDLE hDev, uint32_t ulBitsLen, uint8_t* pbReply);
uint32_t SKF_GenRSAKeyPair(HCONTAINER hContainer, uint32_t ulBitsLen, RSAPUBLICKEYBLOB* pBlob);
/* The blob has 520 bytes: an RSAPUBLICKEYBLOB whose exponent stands at offset 516 instead. */
uint32_t SKF_GenRSAKeyPairTRNQ(HCONTAINER hContainer, uint32_t ulBitsLen, uint8_t p1, uint8_t* pbBlob);
uint32_t SKF_ImportRSAKeyPair(HCONTAINER hContainer, uint32_t ulSymAlgId, const uint8_t* pbWrappedKey,
                              uint32_t ulWrappedKeyLen, const uint8_t* pbEncryptedData, uint32_t ulEncryptedDataLen);
uint32_t SKF_ImportRSAKey(HCONTAINER hContainer, const RSAPRIVATEKEYBLOB* pBlob, uint8_t p1);
uint32_t SKF_RSASignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbSignature,
                         uint32_t* pulSignLen);
uint32_t SKF_RSAVerify(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const uint8_t* pbSignature, uint32_t ulSignLen);
uint32_t SKF_ExtRSAPubKeyOperation(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen);
uint32_t SKF_ExtRSAPriKeyOperation(DEVHANDLE hDev, const RSAPRIVATEKEYBLOB* pRSAPriKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen);
uint32_t SKF_RSAExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const RSAPUBLICKEYBLOB* pPubKey,
                                 uint8_t* pbData, uint32_t* pulDataLen, HANDLE* phSessionKey);
uint32_t SKF_ExtKeyOperation(HCONTAINER hContainer, uint16_t usParameter, uint8_t p1, uint8_t p2,
                             const uint8_t* pbInput, uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen);

/* ---- SM2 ---- */

uint32_t SKF_GenECCKeyPair(HCONTAINER hContainer, uint32_t ulAlgId, ECCPUBLICKEYBLOB* pBlob);
uint32_t SKF_ImportECCKeyPair(HCONTAINER hContainer, const ENVELOPEDKEYBLOB* pEnvelopedKeyBlob);
uint32_t SKF_ECCSignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen,
                         ECCSIGNATUREBLOB* pSignature);
uint32_t SKF_ECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature);
uint32_t SKF_ExtECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                          uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature);
uint32_t SKF_ExtECCSign(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const uint8_t* pbData,
                        uint32_t ulDataLen, ECCSIGNATUREBLOB* pSignature);
/* Leave room for a Cipher of 32 bytes. */
uint32_t SKF_ECCExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const ECCPUBLICKEYBLOB* pPubKey,
                                 ECCCIPHERBLOB* pData, HANDLE* phSessionKey);
uint32_t SKF_ExtECCEncrypt(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbPlainText,
                           uint32_t ulPlainTextLen, ECCCIPHERBLOB* pCipherText);
uint32_t SKF_ExtECCDecrypt(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const ECCCIPHERBLOB* pCipherText,
                           uint8_t* pbPlainText, uint32_t* pulPlainTextLen);
uint32_t SKF_GenerateAgreementDataWithECC(HCONTAINER hContainer, uint32_t ulAlgId, ECCPUBLICKEYBLOB* pTempECCPubKeyBlob,
                                          const uint8_t* pbID, uint32_t ulIDLen, HANDLE* phAgreementHandle);
uint32_t SKF_GenerateAgreementDataAndKeyWithECC(HCONTAINER hContainer, uint32_t ulAlgId,
                                                const ECCPUBLICKEYBLOB* pSponsorECCPubKeyBlob,
                                                const ECCPUBLICKEYBLOB* pSponsorTempECCPubKeyBlob,
                                                ECCPUBLICKEYBLOB* pTempECCPubKeyBlob, const uint8_t* pbID,
                                                uint32_t ulIDLen, const uint8_t* pbSponsorID, uint32_t ulSponsorIDLen,
                                                HANDLE* phKeyHandle);
uint32_t SKF_GenerateKeyWithECC(HANDLE hAgreementHandle, const ECCPUBLICKEYBLOB* pECCPubKeyBlob,
                                const ECCPUBLICKEYBLOB* pTempECCPubKeyBlob, const uint8_t* pbID, uint32_t ulIDLen,
                                HANDLE* phKeyHandle);

/* ---- Session keys and ciphers ---- */

uint32_t SKF_ImportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const uint8_t* pbWrapedData,
                              uint32_t ulWrapedLen, HANDLE* phKey);
uint32_t SKF_SetSymmKey(DEVHANDLE hDev, const uint8_t* pbKey, uint32_t ulAlgID, HANDLE* phKey);
/* For keys, agreements, digests and MACs. Closing a MAC closes its key on the device. */
uint32_t SKF_CloseHandle(HANDLE hHandle);
uint32_t SKF_EncryptInit(HANDLE hKey, BLOCKCIPHERPARAM EncryptParam);
uint32_t SKF_Encrypt(HANDLE hKey, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbEncryptedData,
                     uint32_t* pulEncryptedLen);
uint32_t SKF_EncryptUpdate(HANDLE hKey, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbEncryptedData,
                           uint32_t* pulEncryptedLen);
uint32_t SKF_EncryptFinal(HANDLE hKey, uint8_t* pbEncryptedData, uint32_t* pulEncryptedDataLen);
uint32_t SKF_DecryptInit(HANDLE hKey, BLOCKCIPHERPARAM DecryptParam);
uint32_t SKF_Decrypt(HANDLE hKey, const uint8_t* pbEncryptedData, uint32_t ulEncryptedLen, uint8_t* pbData,
                     uint32_t* pulDataLen);
uint32_t SKF_DecryptUpdate(HANDLE hKey, const uint8_t* pbEncryptedData, uint32_t ulEncryptedLen, uint8_t* pbData,
                           uint32_t* pulDataLen);
uint32_t SKF_DecryptFinal(HANDLE hKey, uint8_t* pbDecryptedData, uint32_t* pulDecryptedDataLen);

/* ---- Digests and MACs ---- */

uint32_t SKF_DigestInit(DEVHANDLE hDev, uint32_t ulAlgID, const ECCPUBLICKEYBLOB* pPubKey, const uint8_t* pucID,
                        uint32_t ulIDLen, HANDLE* phHash);
uint32_t SKF_Digest(HANDLE hHash, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbHashData, uint32_t* pulHashLen);
uint32_t SKF_DigestUpdate(HANDLE hHash, const uint8_t* pbData, uint32_t ulDataLen);
uint32_t SKF_DigestFinal(HANDLE hHash, uint8_t* pHashData, uint32_t* pulHashLen);
uint32_t SKF_MacInit(HANDLE hKey, const BLOCKCIPHERPARAM* pMacParam, HANDLE* phMac);
uint32_t SKF_Mac(HANDLE hMac, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbMacData, uint32_t* pulMacLen);
uint32_t SKF_MacUpdate(HANDLE hMac, const uint8_t* pbData, uint32_t ulDataLen);
uint32_t SKF_MacFinal(HANDLE hMac, uint8_t* pbMacData, uint32_t* pulMacDataLen);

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
