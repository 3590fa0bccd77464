#pragma once

#include "crypto/digest.h"

/// RFC 3161 time stamps of a signature value. Both functions throw a Failure.
namespace ql {

/// The token, from the verification server, checked.
Bytes fetch_time_stamp(ByteView signature, crypto::Hash hash);

/// The time, in seconds since 1970, of a token that is for this signature and is signed by the certificate in it.
int64_t checked_stamp_time(ByteView token, ByteView signature);

}  // namespace ql
