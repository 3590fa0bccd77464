#pragma once

#include <string>

#include "common/json_param.h"

// The parameter JSON as the control writes it for the reader, and the fragments that single setters accept.
// Texts are GBK.

/// One line of compact JSON and a line feed. "InPDF"."PDF" is in Base64, as the reader takes it.
std::string parameter_json(const JsonParam& param);

/// The "Server" member alone, in the same form.
std::string server_to_string(const ServerOptions& server);

/// 0 or a code 0x0F01nnnn. What was read before a failure stays in the record.
uint32_t parse_sig_pos_text(JsonParam& param, const std::string& text);
uint32_t parse_external_media_text(JsonParam& param, const std::string& text);
uint32_t parse_multi_sig_text(JsonParam& param, const std::string& text);

/// 0 when the DocID is not empty.
uint32_t check_doc_id(const JsonParam& param);
