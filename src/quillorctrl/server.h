#pragma once

#include "platform/bytes.h"

/// Requests to the verification server. Each has a client context of its own; one that fails throws a Failure.
namespace ql::server {

Bytes event_certificate(ByteView request, ByteView evidence);
Bytes time_stamp(ByteView query);
/// "yyyyMMddHHmmss" in UTC+8.
std::string time();

}  // namespace ql::server
