// The quality rating of the fingerprint sensor's image. The sensor sends 256 × 288 grey bytes; a shorter input is
// repeated until it fills them.

#include <cstdlib>

#include "FingerFeat.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool begun = Fingerprint_Feature_Begin() == 1;
    if (size == 0 || !begun)
        return 0;
    Bytes image(kFingerprintWidth * kFingerprintHeight);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = data[i % size];
    uint8_t score = 0xFF;
    if (Fingerprint_Quality_Score(image.data(), &score) != 1 || score > 100)
        std::abort();
    return 0;
}
