#pragma once

#include "platform/bytes.h"

namespace crypto {

/// Fit for keys. Throws std::runtime_error rather than give bytes that are not random.
Bytes random_bytes(size_t count);

/// Compares secrets in a time that does not depend on where they differ.
bool equal_in_constant_time(ByteView a, ByteView b);

}  // namespace crypto
