#pragma once

#include <optional>
#include <string>

/// The document-protection password as a seal stores it, and the password that the installation protects with.
namespace eseal::protected_password {

/// Enciphered and authenticated under the installation's key, behind a marker. Empty stays empty; nothing when the
/// key cannot be had.
std::optional<std::string> stored_form(const std::string& password);

/// A value with the marker is deciphered; one without it was stored in clear by an earlier release. A value that
/// fails to decipher counts as empty.
std::string from_stored_form(const std::string& stored);

/// The password of the installation, the same for the seals and the office add-in.
std::string configured();

}  // namespace eseal::protected_password
