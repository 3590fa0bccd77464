#pragma once

#include "platform/bytes.h"

/// A text enciphered under a password of its own, and that password enciphered for a certificate.
struct Envelope {
    Bytes data;
    Bytes password;
    std::string certificate_serial;
};

/// Fills the envelope through the certificate-application library. Gives 0, or a code that is good only for the log.
uint32_t encrypt_by_cert(ByteView plain, ByteView certificate, Envelope& envelope);
