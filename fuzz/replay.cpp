// Stands in for libFuzzer in an ordinary build: feeds every file of a folder to the target once.

#include <cstdio>

#include "platform/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            std::puts(entry.path().c_str());
            std::fflush(stdout);
            const Bytes input = platform::read_file(entry.path()).value();
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++replayed;
        }
    }
    return replayed > 0 ? 0 : 1;
}
