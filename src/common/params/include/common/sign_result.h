#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

// What the reader leaves for the browser control. Members are named after their JSON keys. Texts are UTF-8.

/// The values of SigResult::Result.
namespace result_code {
inline constexpr char kSigned[] = "0";
inline constexpr char kSubmitFailed[] = "1";
inline constexpr char kCertificateRequestFailed[] = "2";
inline constexpr char kCertificateExpired[] = "3";
inline constexpr char kCertificateNotYetValid[] = "4";
inline constexpr char kCertificateInvalid[] = "5";
inline constexpr char kUserSignFailed[] = "6";
inline constexpr char kEvidenceFailed[] = "7";
inline constexpr char kNoExtendedDisplay[] = "8";
inline constexpr char kParseFailed[] = "9";
inline constexpr char kValidationFailed[] = "10";
inline constexpr char kTimeStampFailed[] = "11";
inline constexpr char kOtherFailure[] = "65536";
}  // namespace result_code

struct SignTypeInfo {
    std::string Token;
    std::string TimeSource;
};

struct ResultMedia {
    int MediaIndex = -1;
    int IsName = 0;
    std::string Type;
    std::string SubType;
    Bytes Content;
};

/// One finished or failed signature.
struct SigResult {
    int SigIndex = -1;
    std::string Result = "-1";
    std::string Reason = "User not sign!";
    Bytes SignImage;
    std::string Signer;
    std::string UserID;
    SignTypeInfo SignType;
    std::string SignTime;
    std::vector<ResultMedia> Media;
};

/// One exported picture of the signed document.
struct DocImage {
    int Type = 1;
    int Name = 1;
    std::string Content;  ///< a file name or Base64 data
    int Length = 0;
    int Width = 0;
    int Height = 0;
    int XDPI = 0;
    int YDPI = 0;
    int BitsPerPixel = 0;
    int PageCount = 0;
};

inline constexpr char kSignResultVersion[] = "2.0.0.0";

struct SignResult {
    std::string Version = kSignResultVersion;
    std::string DocID;
    std::string SignPDF;
    std::vector<::SigResult> SigResult;
    std::vector<DocImage> ExpDocImage;

    /// Appends the item under the next SigIndex.
    void add(::SigResult item);
};

/// Sets Reason from Result. A Result that is not one of the codes becomes kOtherFailure.
void SignResultText(SigResult& item);

/// The styled JSON text, in GBK. With `encipher`, each sign image goes through `encipher_sign_image`.
std::string build_result_json(const SignResult& result, bool encipher);

/// The name of the secret whose first 16 bytes encipher sign images. It is made on first use, and the reader and
/// the browser control of one user share it.
inline constexpr char kResultKeySecret[] = "ResultKey";

/// A random IV and the AES-128-CBC cipher text under the result key. Empty, with a log line, on failure.
Bytes encipher_sign_image(ByteView image);

/// Undoes `encipher_sign_image`. Empty, with a log line, on failure.
Bytes decrypt_sign_image(ByteView enciphered);

/// Where the reader and the browser control leave files for each other: the setting CachePath, or else the user's
/// temporary folder. Empty when there is none.
platform::Path exchange_folder(const std::string& cache_path);

/// "vemo_mhq_sign_result.txt" in that folder.
platform::Path result_file_path(const std::string& cache_path);

/// Leaves the Base64 of the result, images enciphered, in that file. The file is the user's alone, and appears
/// whole or not at all, because the browser control is polling for it. A failure is logged.
bool write_result_file(const SignResult& result, const std::string& cache_path);
