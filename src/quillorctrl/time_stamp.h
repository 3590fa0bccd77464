#pragma once

#include "crypto/digest.h"
#include "crypto/trust.h"

/// RFC 3161 time stamps of a signature value. The first two throw a Failure.
namespace ql {

/// The token, from the verification server, checked.
Bytes fetch_time_stamp(ByteView signature, crypto::Hash hash);

/// The time, in seconds since 1970, of a token that is for this signature and is signed by the certificate in it.
int64_t checked_stamp_time(ByteView token, ByteView signature);

/// Whether a trusted authority vouches for the signer of a checked token, as a time stamping authority, at the time
/// that it states.
crypto::TrustVerdict stamp_signer_trust(ByteView token, int64_t time);

}  // namespace ql
