#include <algorithm>
#include <cstdlib>
#include <string>

#include "PdfSealKit2.h"

// The input is a PDF. Reading it, and judging every signature and every update after one, ends with a code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Short inputs would be taken for a path.
    std::string pdf(reinterpret_cast<const char*>(data), size);
    pdf.resize(std::max<size_t>(pdf.size(), 1025), ' ');

    PDFValidator validator(SIG_FMT_ALL);
    if (validator.parseDoc(pdf.data(), static_cast<long>(pdf.size()), nullptr, 0) != 0 || validator.verifyDoc() != 0)
        return 0;
    int count = 0;
    validator.getSigCount(&count);
    for (int i = 0; i < count; ++i) {
        int state = -1;
        int format = 0;
        validator.getSigState(i, &state);
        validator.getSigFormat(i, &format);
        if (state < PDFValidator::kStateWhole || state > PDFValidator::kStateBroken)
            std::abort();

        // A range that does not start the file, or whose parts overlap, must not pass as sound.
        int range[4] = {};
        if (format != SIG_FMT_VEMO1 && validator.getByteRange(i, range) == 0 && state != PDFValidator::kStateBroken &&
            (range[0] != 0 || range[2] < range[1] || int64_t{range[2]} + range[3] > int64_t(pdf.size())))
            std::abort();

        int value_size = 0;
        validator.getSigValue(i, nullptr, &value_size);
        std::string value(static_cast<size_t>(std::max(value_size, 1)), '\0');
        validator.getSigValue(i, value.data(), &value_size);
        validator.verifySigUpdate(i, static_cast<SIG_FMT>(format));
    }
    return 0;
}
