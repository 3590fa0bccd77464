#pragma once

#include <string>

#include "ZRQAppCOM.h"
#include "platform/library.h"

/// Loads the certificate-application library and binds its entry points by name. It shows nothing: a caller that is
/// left without the library learns why from `loaded` and `missing_function`. Most callers want ZRQUtil instead.
class CSofLibrary {
public:
    /// The empty path stands for the library that is registered for zrq::kClassId in the key tree, or for the one in
    /// the program folder when none is.
    explicit CSofLibrary(const platform::Path& path = {});

    /// Whether the library has all 71 entry points of its interface. Until it has, every pointer below is null.
    bool bound() const { return loaded() && m_missing_function.empty(); }
    bool loaded() const { return static_cast<bool>(m_library); }
    /// The file that was tried.
    const platform::Path& path() const { return m_path; }
    /// The first entry point that a loaded library lacks.
    const std::string& missing_function() const { return m_missing_function; }

    decltype(&::SOF_Initialize) SOF_Initialize = nullptr;
    decltype(&::SOF_Finalize) SOF_Finalize = nullptr;
    decltype(&::SetUserConfig) SetUserConfig = nullptr;
    decltype(&::GetAllDeviceSN) GetAllDeviceSN = nullptr;
    decltype(&::GetDeviceInfo) GetDeviceInfo = nullptr;
    decltype(&::SOF_GetUserList) SOF_GetUserList = nullptr;
    decltype(&::SOF_ExportUserCert) SOF_ExportUserCert = nullptr;
    decltype(&::SOF_ReadFile) SOF_ReadFile = nullptr;
    decltype(&::SOF_Login) SOF_Login = nullptr;
    decltype(&::SOF_GetPinRetryCount) SOF_GetPinRetryCount = nullptr;
    decltype(&::SOF_SignData) SOF_SignData = nullptr;
    decltype(&::SOF_VerifySignedData) SOF_VerifySignedData = nullptr;
    decltype(&::SOF_ValidateCert) SOF_ValidateCert = nullptr;
    decltype(&::SOF_GetCertInfo) SOF_GetCertInfo = nullptr;
    decltype(&::SOF_GetCertInfoByOid) SOF_GetCertInfoByOid = nullptr;
    decltype(&::SOF_SetEncryptMethod) SOF_SetEncryptMethod = nullptr;
    decltype(&::SOF_SymEncryptData) SOF_SymEncryptData = nullptr;

    // These are not among the 71, so they may be null in a bound library too.
    decltype(&::GetDeviceCountEx) GetDeviceCountEx = nullptr;
    decltype(&::SetPinPrompt) SetPinPrompt = nullptr;
    decltype(&::SOF_SignHashData) SOF_SignHashData = nullptr;
    decltype(&::SOF_GetCertEntity) SOF_GetCertEntity = nullptr;
    decltype(&::SOF_PubKeyEncrypt) SOF_PubKeyEncrypt = nullptr;

private:
    void bind();

    platform::Path m_path;
    platform::Library m_library;
    std::string m_missing_function;
};
