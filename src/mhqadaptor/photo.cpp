/*
 * Takes one camera picture and wraps its Base64 text, with a SHA-1 digest, in a one-item media
 * JSON. The caller's string is written only on success, so both failure codes leave it as it was.
 */
#include "photo.h"

#include "MHQAdaptor.h"
#include "MHQMediaHost.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"
#include "crypto/digest.h"

namespace {

constexpr int kJpeg = 0;
constexpr int kQuality = 100;

}  // namespace

uint32_t take_photo(std::string& photo_array) {
    MHQMediahostWindow camera;
    if (const int opened = camera.openCamera(); opened != 0) {
        QZ_LOG(kError) << "open camera failed, rv = " << opened;
        return MHQAdaptor::kCameraFailed;
    }
    camera.showProview(false, false);
    char* text = nullptr;
    long length = 0;
    const int taken = camera.captureMemImage(&text, length, kJpeg, kQuality);
    // Closed before the result is checked, so a failed capture releases the camera too.
    camera.closeCamera();
    if (taken != 0 || !text || length <= 0) {
        QZ_LOG(kError) << "capture photo failed, rv = " << taken;
        return MHQAdaptor::kPhotoFailed;
    }
    const std::string content(text, static_cast<size_t>(length));
    Json::Value item(Json::objectValue);
    item["Type"] = "photo";
    item["SubType"] = "jpg";
    item["IsName"] = 0;
    item["Position"] = 0;
    item["Content"] = content;
    // The digest covers the decoded image bytes, not the Base64 text stored in Content.
    item["Hash"] = to_hex(crypto::digest(crypto::Hash::kSha1, base64_decode(content)));
    Json::Value root(Json::objectValue);
    root["Media"].append(item);
    photo_array = json::write_compact(root);
    return 0;
}
