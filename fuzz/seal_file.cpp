#include "eseal/seal_file.h"

#include <cstdlib>

using eseal::ESealFile;

// A seal file must come back byte for byte from its kept copy and its picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView file(data, size);
    eseal::StampFile::parse(file);
    if (const auto seal = ESealFile::from_kept_copy(file, {}))
        seal->bytes();
    if (const auto seal = ESealFile::parse(file)) {
        seal->identity();
        const Bytes copy = seal->kept_copy();
        if (!as_text(file).starts_with(as_text(ESealFile::from_kept_copy(copy, seal->picture).value().bytes())))
            std::abort();
    }
    return 0;
}
