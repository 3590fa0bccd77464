#pragma once

#include <cstdint>

namespace keycore {

/// The instruction bytes: those of GM/T 0017, and the device family's own.
enum class Ins : uint8_t {
    // The device
    kSetLabel = 0x02,    ///< with P1 1, the serial number
    kDeviceInfo = 0x04,  ///< with P1 1, the serial number
    kGeneratePrime = 0x06,
    kClear = 0x07,
    kWriteCdBlock = 0x0A,
    kRandomXN = 0x0F,
    kAuthenticateDevice = 0x10,
    kChangeAuthKey = 0x12,
    kRandom = 0x50,
    kInitialiseDevice = 0xE4,
    kChip = 0xEE,  ///< its serial number; with P2 2, its self-test

    // PINs and applications
    kPinInfo = 0x14,
    kChangePin = 0x16,
    kVerifyPin = 0x18,
    kUnblockPin = 0x1A,
    kClearSecureState = 0x1C,
    kCreateApplication = 0x20,
    kListApplications = 0x22,
    kDeleteApplication = 0x24,
    kOpenApplication = 0x26,
    kCloseApplication = 0x28,

    // Files
    kCreateFile = 0x30,
    kDeleteFile = 0x32,
    kListFiles = 0x34,
    kFileInfo = 0x36,
    kReadFile = 0x38,
    kWriteFile = 0x3A,

    // Containers and certificates
    kBeginCertificate = 0x3C,
    kCertificateLength = 0x3E,
    kCreateContainer = 0x40,
    kOpenContainer = 0x42,
    kListContainers = 0x46,
    kDeleteContainer = 0x48,
    kWriteCertificate = 0x4C,
    kReadCertificate = 0x4E,
    kExportPublicKey = 0x88,
    kContainerType = 0xE6,

    // RSA
    kGenerateExternalRsaKey = 0x52,
    kGenerateRsaKey = 0x54,
    kRsaSign = 0x58,
    kRsaExportSessionKey = 0x5A,
    kExternalKeyOperation = 0x5C,
    kImportRsaKeyPair = 0x5E,
    kImportRsaKey = 0xD8,
    kExternalRsaPrivate = 0xE8,
    kExternalRsaPublic = 0xEA,
    kRsaVerify = 0xEC,

    // SM2
    kGenerateSm2Key = 0x70,
    kImportSm2KeyPair = 0x72,
    kSm2Sign = 0x74,
    kSm2Verify = 0x76,
    kSm2ExportSessionKey = 0x78,
    kExternalSm2Encrypt = 0x7A,
    kExternalSm2Decrypt = 0x7C,
    kExternalSm2Sign = 0x7E,
    kExternalSm2Verify = 0x7F,
    kAgreementData = 0x82,
    kAgreementDataAndKey = 0x84,
    kKeyFromAgreement = 0x86,

    // Session keys, digests and MACs
    kImportSessionKey = 0xA0,
    kSetSessionKey = 0xA2,
    kEncryptInit = 0xA4,
    kEncrypt = 0xA8,
    kEncryptFinal = 0xAA,
    kDecryptInit = 0xAC,
    kDecrypt = 0xB0,
    kDecryptFinal = 0xB2,
    kDigestInit = 0xB4,
    kDigestUpdate = 0xB8,
    kDigestFinal = 0xBA,
    kMacInit = 0xBC,
    kMac = 0xBE,
    kMacUpdate = 0xC0,
    kMacFinal = 0xC2,
    kCloseKey = 0xC4,

    // The pad
    kPreparePad = 0x08,
    kStartSigning = 0xC6,
    kSignWithEventKey = 0xCA,
    kConfigureButtons = 0xCB,
    kEndSigning = 0xCC,
};

}  // namespace keycore
