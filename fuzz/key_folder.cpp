// The files of a USB key's folder, as the certificate library reads them. The input holds key.ini, certificate.pem
// and private_key.pem, each after its 16-bit little-endian length, and then the counter of tries left.

#include <algorithm>
#include <cstdlib>

#include "key_folder.h"
#include "platform/folders.h"

namespace {

ByteView next_file(ByteView& left) {
    if (left.size() < 2)
        return {};
    const size_t size = std::min<size_t>(load_le<uint16_t>(left), left.size() - 2);
    const ByteView file = left.subspan(2, size);
    left = left.subspan(2 + size);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const platform::Path folder = platform::data_home() / "vemo_keys" / "key";
    static const bool made = platform::make_folders(folder);
    ByteView left(data, size);
    for (const char* name : {"key.ini", "certificate.pem", "private_key.pem"}) {
        if (!made || !platform::replace_file(folder / name, next_file(left)))
            std::abort();
    }
    if (!platform::replace_file(folder / "tries_left", left))
        std::abort();

    // A key that is listed has a name fit for a user list, and a count of tries within bounds, before and after a try.
    for (const zrq::KeyFolder& key : zrq::KeyFolder::plugged_in()) {
        const std::string name = key.user_name();
        if (std::ranges::any_of(name, [](char c) { return c == '|' || c == '&' || c == '\0'; }))
            std::abort();
        const int before = key.tries_left();
        key.unlock("12345678");
        const int after = key.tries_left();
        if (before < 0 || before > zrq::KeyFolder::kMaxTries || after < 0 || after > zrq::KeyFolder::kMaxTries)
            std::abort();
    }
    return 0;
}
