#include "share_file.h"

#include "common/app_folders.h"
#include "common/base64.h"
#include "crypto/cipher.h"
#include "failure.h"
#include "platform/secrets.h"

namespace ql {
namespace {

constexpr char kKeySetting[] = "ShareFileKey";
constexpr size_t kBlockSize = 16;

}  // namespace

MediaDigests take_shared_media(const std::string& doc_id) {
    // The id comes from a web page, and the file is deleted.
    require(platform::is_one_path_component(doc_id), kSharedMediaMissing, "the document id cannot name a share file");
    const auto key = platform::secrets::key(kKeySetting);
    require(key && key->size() == kBlockSize, kSharedMediaMissing, "secrets.ini has no ShareFileKey of 16 bytes");

    const platform::Path folder = get_app_data_folder();
    const platform::Path file = folder / "share" / (doc_id + ".json");
    const auto enciphered = folder.empty() ? std::nullopt : platform::read_file(file);
    require(enciphered.has_value(), kSharedMediaMissing, "cannot read " + file.native());
    platform::remove_file(file);

    // However the writer has padded the text, the Base64 ends where the padding starts.
    const auto plain = crypto::decrypt({crypto::Cipher::kAes, key->view(), Bytes(kBlockSize)}, *enciphered);
    require(plain && plain->size() > kBlockSize, kSharedMediaMissing, "the share file has a wrong size");
    auto media = media_digests(as_text(base64_decode_prefix(as_text(*plain).substr(kBlockSize))));
    require(media && !media->empty(), kSharedMediaMissing, "the share file holds no media");
    return std::move(*media);
}

}  // namespace ql
