#pragma once

#include <cstdint>

/// QuillorClient talks to the verification server; docs/verification-server.md describes what is said.
///
/// Each request has a connection of its own, to the first configured server that accepts one, and ends within the
/// configured time-out. A result is 0, a code below, or a status of the server's own, passed on unchanged.
/// For an output, the capacity goes in and the length comes out. A context is used by one thread at a time.

namespace svs {

enum Code : int32_t {
    kOk = 0,
    kUnreachable = 1000,  ///< no connection, no complete and well-formed reply in time, or the server failed
    kNoMemory = 1002,
    kBadConfiguration = 1003,
    kServerBusy = 1004,
    kNoContext = 1011,
    kBadParameter = 1020,  ///< also a buffer that is too small; the length needed is given
};

/// No reply is longer, so a buffer of this size always does.
constexpr int32_t kMaxReplySize = 128 * 1024;

/// The text that the server expects to find, enciphered, in a connection check.
constexpr char kConnectionProbe[] = "ping";

}  // namespace svs

#pragma GCC visibility push(default)
extern "C" {

/// Paths are UTF-8. A null configuration path stands for "/etc/vemo/QuillorClient.ini". A log path that is not empty
/// replaces the setting LogFile.
int32_t VEMO_SVS_Init_DefaultByLogPath(void** context, const char* configuration_path, const char* log_path);
/// Releases the context and sets it to null.
int32_t VEMO_SVS_Final(void** context);

int32_t VEMO_SVS_checkConnect(void* context, const char* data, int32_t length);

/// Submits the enveloped message about a signed PDF.
int32_t VEMO_SVS_SendPdf(void* context, const char* message, int32_t length);

/// Has a DER certificate issued for one signing.
int32_t VEMO_SVS_RequestEventCert(void* context, const char* certificate_request, int32_t request_length,
                                  const char* evidence, int32_t evidence_length, char* certificate, int32_t* length);

/// Exchanges an RFC 3161 TimeStampReq for its TimeStampResp.
int32_t VEMO_SVS_RequestTimeStamp(void* context, const char* query, int32_t query_length, char* response,
                                  int32_t* length);

/// The server's clock as "yyyyMMddHHmmss" in UTC+8, without a terminator.
int32_t Quillor_serverTime(void* context, char* time, int32_t* length);
}
#pragma GCC visibility pop
