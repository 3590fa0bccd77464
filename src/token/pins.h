#pragma once

#include <optional>
#include <string>

#include "device.h"

/// The PIN forms verified through this library, kept so that a DF selected again can be given its PIN again. Keyed by
/// token, application and PIN, so that a form is only ever shown to the token that accepted it.
namespace token::pins {

/// The 16-byte form of a PIN: its MD5, with every FF made FE.
SecretBytes pinForm(ByteView pin);
/// The form, or two forms, enciphered under a fresh challenge. Empty when no challenge came. The challenge is no
/// secret, so the proof is worth as much as the forms and is wiped as they are.
SecretBytes proof(AbstractDev& device, ByteView forms);

void remember(const std::string& device, uint16_t app, uint8_t reference, SecretBytes form);
std::optional<SecretBytes> recall(const std::string& device, uint16_t app, uint8_t reference);
void forget(const std::string& device, uint16_t app, uint8_t reference);
void forget_application(const std::string& device, uint16_t app);

}  // namespace token::pins
