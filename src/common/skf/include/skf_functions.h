#pragma once

/* The functions of GM/T 0016 that every SKF library of the suite exports, with the standard's arguments. Include the
 * library's own header, which defines DEVINFO for its devices and tells what the library adds to the standard, and
 * not this one alone. */

#include "skf_types.h"

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

/* ---- Devices ---- */

uint32_t SKF_WaitForDevEvent(char* szDevName, uint32_t* pulDevNameLen, uint32_t* pulEvent);
uint32_t SKF_CancelWaitForDevEvent(void);
uint32_t SKF_EnumDev(int32_t bPresent, char* szNameList, uint32_t* pulSize);
uint32_t SKF_ConnectDev(const char* szName, DEVHANDLE* phDev);
uint32_t SKF_DisConnectDev(DEVHANDLE hDev);
uint32_t SKF_GetDevState(const char* szDevName, uint32_t* pulDevState);
uint32_t SKF_SetLabel(DEVHANDLE hDev, const char* szLabel);
uint32_t SKF_GetDevInfo(DEVHANDLE hDev, DEVINFO* pDevInfo);
uint32_t SKF_LockDev(DEVHANDLE hDev, uint32_t ulTimeOut);
uint32_t SKF_UnlockDev(DEVHANDLE hDev);
uint32_t SKF_Transmit(DEVHANDLE hDev, const uint8_t* pbCommand, uint32_t ulCommandLen, uint8_t* pbData,
                      uint32_t* pulDataLen);
uint32_t SKF_DevAuth(DEVHANDLE hDev, const uint8_t* pbAuthData, uint32_t ulLen);
uint32_t SKF_ChangeDevAuthKey(DEVHANDLE hDev, const uint8_t* pbKeyValue, uint32_t ulKeyLen);
uint32_t SKF_GenRandom(DEVHANDLE hDev, uint8_t* pbRandom, uint32_t ulRandomLen);
uint32_t SKF_CloseHandle(HANDLE hHandle);

/* ---- Applications, PINs and files ---- */

uint32_t SKF_CreateApplication(DEVHANDLE hDev, const char* szAppName, const char* szAdminPin,
                               uint32_t dwAdminPinRetryCount, const char* szUserPin, uint32_t dwUserPinRetryCount,
                               uint32_t dwCreateFileRights, HAPPLICATION* phApplication);
uint32_t SKF_EnumApplication(DEVHANDLE hDev, char* szAppName, uint32_t* pulSize);
uint32_t SKF_DeleteApplication(DEVHANDLE hDev, const char* szAppName);
uint32_t SKF_OpenApplication(DEVHANDLE hDev, const char* szAppName, HAPPLICATION* phApplication);
uint32_t SKF_CloseApplication(HAPPLICATION hApplication);
uint32_t SKF_VerifyPIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szPIN, uint32_t* pulRetryCount);
uint32_t SKF_ChangePIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szOldPin, const char* szNewPin,
                       uint32_t* pulRetryCount);
uint32_t SKF_UnblockPIN(HAPPLICATION hApplication, const char* szAdminPIN, const char* szNewUserPIN,
                        uint32_t* pulRetryCount);
uint32_t SKF_GetPINInfo(HAPPLICATION hApplication, uint32_t ulPINType, uint32_t* pulMaxRetryCount,
                        uint32_t* pulRemainRetryCount, int32_t* pbDefaultPin);
uint32_t SKF_ClearSecureState(HAPPLICATION hApplication);
uint32_t SKF_CreateFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulFileSize, uint32_t ulReadRights,
                        uint32_t ulWriteRights);
uint32_t SKF_DeleteFile(HAPPLICATION hApplication, const char* szFileName);
uint32_t SKF_EnumFiles(HAPPLICATION hApplication, char* szFileList, uint32_t* pulSize);
uint32_t SKF_GetFileInfo(HAPPLICATION hApplication, const char* szFileName, FILEATTRIBUTE* pFileInfo);
uint32_t SKF_ReadFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, uint32_t ulSize,
                      uint8_t* pbOutData, uint32_t* pulOutLen);
uint32_t SKF_WriteFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, const uint8_t* pbData,
                       uint32_t ulSize);

/* ---- Containers and certificates ---- */

uint32_t SKF_CreateContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer);
uint32_t SKF_DeleteContainer(HAPPLICATION hApplication, const char* szContainerName);
uint32_t SKF_OpenContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer);
uint32_t SKF_CloseContainer(HCONTAINER hContainer);
uint32_t SKF_EnumContainer(HAPPLICATION hApplication, char* szContainerName, uint32_t* pulSize);
uint32_t SKF_GetContainerType(HCONTAINER hContainer, uint32_t* pulContainerType);
uint32_t SKF_ExportPublicKey(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbBlob, uint32_t* pulBlobLen);
uint32_t SKF_ImportCertificate(HCONTAINER hContainer, int32_t bSignFlag, const uint8_t* pbCert, uint32_t ulCertLen);
uint32_t SKF_ExportCertificate(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbCert, uint32_t* pulCertLen);

/* ---- RSA ---- */

uint32_t SKF_GenExtRSAKey(DEVHANDLE hDev, uint32_t ulBitsLen, RSAPRIVATEKEYBLOB* pBlob);
uint32_t SKF_GenRSAKeyPair(HCONTAINER hContainer, uint32_t ulBitsLen, RSAPUBLICKEYBLOB* pBlob);
uint32_t SKF_ImportRSAKeyPair(HCONTAINER hContainer, uint32_t ulSymAlgId, const uint8_t* pbWrappedKey,
                              uint32_t ulWrappedKeyLen, const uint8_t* pbEncryptedData, uint32_t ulEncryptedDataLen);
uint32_t SKF_RSASignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbSignature,
                         uint32_t* pulSignLen);
uint32_t SKF_RSAVerify(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const uint8_t* pbSignature, uint32_t ulSignLen);
uint32_t SKF_RSAExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const RSAPUBLICKEYBLOB* pPubKey,
                                 uint8_t* pbData, uint32_t* pulDataLen, HANDLE* phSessionKey);
uint32_t SKF_ExtRSAPubKeyOperation(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen);
uint32_t SKF_ExtRSAPriKeyOperation(DEVHANDLE hDev, const RSAPRIVATEKEYBLOB* pRSAPriKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen);

/* ---- SM2 ---- */

uint32_t SKF_GenECCKeyPair(HCONTAINER hContainer, uint32_t ulAlgId, ECCPUBLICKEYBLOB* pBlob);
uint32_t SKF_ImportECCKeyPair(HCONTAINER hContainer, const ENVELOPEDKEYBLOB* pEnvelopedKeyBlob);
uint32_t SKF_ECCSignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen,
                         ECCSIGNATUREBLOB* pSignature);
uint32_t SKF_ECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature);
uint32_t SKF_ECCExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const ECCPUBLICKEYBLOB* pPubKey,
                                 ECCCIPHERBLOB* pData, HANDLE* phSessionKey);
uint32_t SKF_ExtECCEncrypt(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbPlainText,
                           uint32_t ulPlainTextLen, ECCCIPHERBLOB* pCipherText);
uint32_t SKF_ExtECCDecrypt(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const ECCCIPHERBLOB* pCipherText,
                           uint8_t* pbPlainText, uint32_t* pulPlainTextLen);
uint32_t SKF_ExtECCSign(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const uint8_t* pbData,
                        uint32_t ulDataLen, ECCSIGNATUREBLOB* pSignature);
uint32_t SKF_ExtECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                          uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature);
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

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop
