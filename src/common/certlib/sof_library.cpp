#include "certlib/sof_library.h"

#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/text.h"

namespace {

/// With its terminator, a registered path must fit into this many bytes.
constexpr size_t kRegisteredPathRoom = 1023;

/// Few of these are ever called, but a library that lacks one is of another version.
// clang-format off
constexpr const char* kEntryPoints[] = {
    "SOF_Initialize", "SOF_InitializeEx", "SOF_Finalize", "SOF_GetVersion", "SOF_SetSignMethod", "SOF_GetSignMethod",
    "SOF_SetEncryptMethod", "SOF_GetEncryptMethod", "SOF_GetUserList", "SOF_GetUserListEx", "FreeUserInfo",
    "SOF_ExportUserCert", "SOF_ExportExChangeUserCert", "SOF_ValidateCert", "SOF_Login", "SOF_GetPinRetryCount",
    "SOF_ChangePassWd", "SOF_GetCertInfo", "SOF_GetCertInfoByOid", "SOF_SignData", "SOF_VerifySignedData",
    "SOF_SignFile", "SOF_VerifySignedFile", "SOF_EncryptData", "SOF_EncryptDataEx", "SOF_DecryptData",
    "SOF_SignMessage", "SOF_VerifySignedMessage", "SOF_GetInfoFromSignedMessage", "SOF_GenRandom", "SOF_PriKeyDecrypt",
    "SOF_GetLastError", "SOF_GetLastErrMsg", "SOF_SymEncryptData", "SOF_SymDecryptData", "SOF_SymEncryptFile",
    "SOF_SymDecryptFile", "SOF_Base64Encode", "SOF_Base64Decode", "SOF_HashData", "SOF_HashFile", "SOF_Logout",
    "SOF_GetAllContainerName", "SOF_ReadFile", "SOF_WriteFile", "GetDeviceCount", "GetAllDeviceSN",
    "GetDeviceSNByIndex", "GetDeviceInfo", "ChangeAdminPass", "UnlockUserPass", "GenerateKeyPair", "ExportPubKey",
    "ImportSignCert", "ImportEncCert", "IsContainerExist", "DeleteContainer", "ExportPKCS10", "InitDevice", "GetENVSN",
    "SetENVSN", "IsDeviceExist", "GetContainerCount", "DeleteOldContainer", "Base64EncodeFile", "CreateSoftDevice",
    "DeleteSoftDevice", "EnableSoftDevice", "SoftDeviceBackup", "SoftDeviceRestore", "SetUserConfig",
};
// clang-format on
static_assert(std::size(kEntryPoints) == 71);

platform::Path usual_library() {
    const auto registered = platform::key_tree::get_text(
        std::string(R"(SOFTWARE\Classes\CLSID\)") + zrq::kClassId + R"(\InprocServer32)", "");
    if (registered && !registered->empty() && registered->size() < kRegisteredPathRoom)
        return platform::native_path(*registered);
    return platform::program_folder() / "libZRQAppCOM.so";
}

}  // namespace

CSofLibrary::CSofLibrary(const platform::Path& path)
    : m_path(path.empty() ? usual_library() : path), m_library(platform::Library::at(m_path)) {
    if (!loaded())
        return;
    for (const char* name : kEntryPoints) {
        if (!m_library.function<void()>(name)) {
            m_missing_function = name;
            return;
        }
    }
    bind();
}

void CSofLibrary::bind() {
#define BIND(name) m_library.bind(name, #name)
    BIND(SOF_Initialize);
    BIND(SOF_Finalize);
    BIND(SetUserConfig);
    BIND(GetAllDeviceSN);
    BIND(GetDeviceInfo);
    BIND(SOF_GetUserList);
    BIND(SOF_ExportUserCert);
    BIND(SOF_ReadFile);
    BIND(SOF_Login);
    BIND(SOF_GetPinRetryCount);
    BIND(SOF_SignData);
    BIND(SOF_VerifySignedData);
    BIND(SOF_ValidateCert);
    BIND(SOF_GetCertInfo);
    BIND(SOF_GetCertInfoByOid);
    BIND(SOF_SetEncryptMethod);
    BIND(SOF_SymEncryptData);
    BIND(GetDeviceCountEx);
    BIND(SetPinPrompt);
    BIND(SOF_SignHashData);
    BIND(SOF_GetCertEntity);
    BIND(SOF_PubKeyEncrypt);
#undef BIND
}
