#pragma once

#include <string>

#include "common/sign_result.h"

// Reading what the reader left in its result file. Texts are GBK.

namespace result_reading_code {
inline constexpr uint32_t kEmpty = 0x0F010001;
inline constexpr uint32_t kNoJson = 0x10010002;
inline constexpr uint32_t kVersionNotText = 0x10010003;
inline constexpr uint32_t kDocIdNotText = 0x10010004;
inline constexpr uint32_t kSignPdfNotText = 0x10010005;
inline constexpr uint32_t kNoVersion = 0x10010006;
}  // namespace result_reading_code

/// Reads the result JSON over what the record holds: an absent, null or empty member leaves its value, and the
/// first member of the wrong kind ends the reading. A signature or picture that fails is dropped with all that
/// follows it, and the result is still 0. Sign images come out deciphered; one that cannot be is left empty.
uint32_t parse_sign_result(SignResult& result, const std::string& text);

/// The short form: the last signature's Result, its Reason (SignPDF for a signed one) and its image in Base64, and
/// the DocID; styled JSON.
std::string make_simple_result(const SignResult& result);
