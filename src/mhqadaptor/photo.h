#pragma once

#include <cstdint>
#include <string>

/// A photo of the signer from the camera, as the media JSON {"Media":[...]} in GBK; 0, or kCameraFailed or
/// kPhotoFailed of MHQAdaptor.
uint32_t take_photo(std::string& photo_array);
