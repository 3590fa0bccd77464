#pragma once

#include <cstdint>
#include <string>

#include "common/json_param.h"
#include "platform/file.h"

/// The control's own answer: compact {"DocID","Reason","Result"} and a line feed, in GBK.
std::string make_result_json(const std::string& doc_id, int32_t code, const std::string& reason);

/// Submits the PDF to the verification server for signing there, and gives the answer JSON, in GBK.
std::string sign_on_server(const platform::Path& pdf, const JsonParam& param);
