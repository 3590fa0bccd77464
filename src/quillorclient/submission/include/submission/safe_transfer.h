#pragma once

#include "common/json_param.h"
#include "platform/file.h"

/// Hands a signed PDF to the verification server, in an envelope that only the server can open.
class SafeTransfer {
public:
    static constexpr uint32_t kClientNotStarted = 0x0E010001;
    static constexpr uint32_t kEmptyPath = 0x0E010005;
    static constexpr uint32_t kShortPath = 0x0E010006;
    static constexpr uint32_t kNotAccepted = 0x0E010008;
    /// The PDF cannot be read or no envelope can be made, as without "serverCert.der". The server is not contacted.
    static constexpr uint32_t kNothingToSend = 0x0E010009;

    /// Blocks until the server has answered; 0 or a code above. `doc_id` is UTF-8. "serverCert.der" and
    /// "QuillorClient.ini" are those of the program folder, unless the user has others (see settings_file).
    static uint32_t submit_pdf(const platform::Path& pdf, const std::string& doc_id, const JsonParam& param,
                               const platform::Path& program_folder);
};
