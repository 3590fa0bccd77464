#pragma once

#include <cstddef>
#include <cstdint>

/// What keeps a hostile file from costing unbounded time or memory. No honest document comes near these.
namespace pdfseal::limits {

/// Byte ranges cross the interface as `int`.
constexpr int64_t kFileSize = 0x7FFFFFFF;
/// The highest that PDF allows.
constexpr uint32_t kObjectNumber = 8'388'607;
constexpr uint32_t kGeneration = 65'535;
constexpr size_t kRevisions = 8192;

constexpr int kNesting = 200;
constexpr size_t kValuesInObject = 1'000'000;
/// Over all pages, which may share one long array.
constexpr size_t kAnnotations = 2'000'000;

/// Objects can be made to overlap, and signatures to cover the file again and again. These bound the bytes gone over.
constexpr int64_t parsed_bytes(int64_t file_size) {
    return 16 * file_size + (1 << 20);
}
constexpr int64_t hashed_bytes(int64_t file_size) {
    return 32 * file_size + (int64_t{1} << 31);
}

constexpr size_t kStampFileSize = 20'480;
constexpr size_t kStampPixels = 32'000'000;

}  // namespace pdfseal::limits
