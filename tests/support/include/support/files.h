#pragma once

#include "platform/file.h"

/// Files for tests. A failure throws, which fails the test.
namespace support {

/// Writes the file, with its folders, and gives its path. A relative path counts from the test's home.
platform::Path write_file(const platform::Path& path, ByteView bytes);

Bytes read_bytes(const platform::Path& path);

/// A GBK file as UTF-8. A missing file is empty, so a test can wait for a line to appear.
std::string read_log(const platform::Path& path);

/// The permission bits, such as 0600.
unsigned mode_of(const platform::Path& path);

/// The sorted names in a folder.
std::vector<std::string> names_in(const platform::Path& folder);

/// "0A 1b" as bytes.
Bytes hex(std::string_view digits);

}  // namespace support
