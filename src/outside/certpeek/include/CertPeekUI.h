#pragma once

#include "platform/message_port.h"

constexpr int kCertPeekInvalidCertificate = 1;

/// Shows a DER certificate in a modal dialog. 0, or kCertPeekInvalidCertificate, with nothing shown, when the bytes
/// are not a certificate. The dialog tells what the certificate says; it does not judge whether to trust it.
extern "C" __attribute__((visibility("default"))) int AW_ShowCertPeekUI(platform::WindowHandle owner,
                                                                        const unsigned char* der, int length);
