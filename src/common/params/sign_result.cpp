#include "common/sign_result.h"

#include <unistd.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"
#include "crypto/cipher.h"
#include "json_object.h"
#include "platform/folders.h"
#include "platform/secrets.h"

namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kGeneratedKeyLength = 32;

constexpr std::pair<const char*, const char*> kReasons[] = {
    {result_code::kSigned, "Sign successful!"},
    {result_code::kSubmitFailed, "Sign success, but submit failed!"},
    {result_code::kCertificateRequestFailed, "Require certificate  failed!"},
    {result_code::kCertificateExpired, "Certificate has expired!"},
    {result_code::kCertificateNotYetValid, "Certificate has not been valid!"},
    {result_code::kCertificateInvalid, "Certificate is not valid!"},
    {result_code::kUserSignFailed, "User sign failed!"},
    {result_code::kEvidenceFailed, "Collect evidence failed!"},
    {result_code::kNoExtendedDisplay, "No extend display device attached!"},
    {result_code::kParseFailed, "Parse PDF failed"},
    {result_code::kValidationFailed, "Validate signed pdf failed"},
    {result_code::kTimeStampFailed, "Send time stamp request failed, may be timestamp service is not running!"},
};

using CipherStep = std::optional<Bytes> (*)(crypto::Cipher, ByteView key, ByteView data);

Bytes with_result_key(CipherStep step, std::string_view verb, ByteView data) {
    if (data.empty()) {
        QZ_LOG(kError) << "can not " << verb << " empty image";
        return {};
    }
    const auto key = platform::secrets::text_or_generate(kResultKeySecret, kGeneratedKeyLength);
    if (key && key->size() >= kKeySize)
        if (auto output = step(crypto::Cipher::kAes, key->view().first(kKeySize), data))
            return std::move(*output);
    QZ_LOG(kError) << verb << " image failed, image = <" << data.size() << " bytes>";
    return {};
}

Json::Value write_sig_result(SigResult item, bool encipher) {
    SignResultText(item);
    Json::Value object = json_object({
        {"SigIndex", item.SigIndex},
        {"Result", item.Result},
        {"Reason", item.Reason},
        {"Signer", item.Signer},
        {"UserID", item.UserID},
        {"SignType", json_object({{"Token", item.SignType.Token}, {"TimeSource", item.SignType.TimeSource}})},
        {"SignTime", item.SignTime},
    });
    if (!item.SignImage.empty())
        object["SignImage"] = base64_encode(encipher ? encipher_sign_image(item.SignImage) : item.SignImage);
    for (const ResultMedia& media : item.Media)
        object["Media"].append(json_object({
            {"MediaIndex", media.MediaIndex},
            {"Type", media.Type},
            {"SubType", media.SubType},
            {"Content", base64_encode(media.Content)},
            {"IsName", media.IsName},
        }));
    return object;
}

Json::Value write_doc_image(const DocImage& image) {
    return json_object({
        {"Content", image.Content},
        {"Type", image.Type},
        {"Name", image.Name},
        {"Length", image.Length},
        {"Width", image.Width},
        {"Height", image.Height},
        {"XDPI", image.XDPI},
        {"YDPI", image.YDPI},
        {"BitsPerPixel", image.BitsPerPixel},
        {"PageCount", image.PageCount},
    });
}

}  // namespace

void SignResult::add(::SigResult item) {
    item.SigIndex = static_cast<int>(SigResult.size()) + 1;
    SigResult.push_back(std::move(item));
}

void SignResultText(SigResult& item) {
    for (const auto& [code, reason] : kReasons) {
        if (item.Result == code) {
            item.Reason = reason;
            return;
        }
    }
    item.Result = result_code::kOtherFailure;
    item.Reason = "Sign operation fail!";
}

Bytes encipher_sign_image(ByteView image) {
    return with_result_key(crypto::encrypt_with_leading_iv, "encrypt", image);
}

Bytes decrypt_sign_image(ByteView enciphered) {
    return with_result_key(crypto::decrypt_with_leading_iv, "decrypt", enciphered);
}

std::string build_result_json(const SignResult& result, bool encipher) {
    Json::Value object =
        json_object({{"Version", result.Version}, {"DocID", result.DocID}, {"SignPDF", result.SignPDF}});
    for (const SigResult& item : result.SigResult)
        object["SigResult"].append(write_sig_result(item, encipher));
    for (const DocImage& image : result.ExpDocImage)
        object["ExpDocImage"].append(write_doc_image(image));
    return json::write_styled(object);
}

platform::Path exchange_folder(const std::string& cache_path) {
    return cache_path.empty() ? platform::temp_folder() : platform::Path(cache_path);
}

platform::Path result_file_path(const std::string& cache_path) {
    const platform::Path folder = exchange_folder(cache_path);
    return folder.empty() ? folder : folder / "vemo_mhq_sign_result.txt";
}

bool write_result_file(const SignResult& result, const std::string& cache_path) {
    const platform::Path path = result_file_path(cache_path);
    if (path.empty()) {
        QZ_LOG(kError) << "get temp path failed";
        return false;
    }
    if (const int verdict = access(path.parent_path().c_str(), R_OK | W_OK); verdict != 0) {
        QZ_LOG(kError) << "_waccess with 6 failed, rv = " << verdict;
        return false;
    }
    const std::string text = base64_encode(build_result_json(result, true));
    if (!platform::replace_file(path, text, platform::Access::kOwnerOnly)) {
        const int error = errno;
        QZ_LOG(kError) << "fopen_s result file failed, rv = " << error;
        return false;
    }
    QZ_LOG(kInfo) << "write_sign_result:result = <" << text.size() << " bytes>";
    return true;
}
