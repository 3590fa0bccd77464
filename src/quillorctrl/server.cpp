/*
 * Sends requests to the verification server through its C client and turns the result codes into
 * Failures. Every request runs through ask, which sets up a context, lends the call a reply buffer
 * and cuts that buffer to the length reported.
 */
#include "server.h"

#include "common/app_folders.h"
#include "common/settings_file.h"
#include "failure.h"
#include "platform/clock.h"
#include "svs_context.h"

namespace ql::server {
namespace {

const char* chars(ByteView bytes) {
    return as_text(bytes).data();
}

// A size above 2147483647 does not fit the client's int32_t and gives 0.
int32_t length_of(ByteView bytes) {
    return checked_cast<int32_t>(bytes.size()).value_or(0);
}

/// `send` gets the context, and the buffer and length for the reply.
template <typename Send>
Bytes ask(const std::string& what, Send send) {
    const platform::Path log_folder = get_log_folder({});
    const platform::Path log = log_folder.empty() ? log_folder : log_folder / "QuillorClient.log";
    const svs::Context context(settings_file("QuillorClient.ini").c_str(), log.c_str());
    require(context.init_result() == svs::kOk, kServerNotConfigured,
            "VEMO_SVS_Init_DefaultByLogPath failed, rv = " + std::to_string(context.init_result()));

    // The length goes in as the room in the buffer and comes back as the size of the reply.
    Bytes reply(svs::kMaxReplySize);
    int32_t length = svs::kMaxReplySize;
    const int32_t code = send(context.get(), reinterpret_cast<char*>(reply.data()), &length);
    // An unreachable server gets a code of its own; any other error counts as a refusal.
    require(code == svs::kOk, code == svs::kUnreachable ? kServerUnreachable : kServerRefused,
            "the request for " + what + " failed, rv = " + std::to_string(code));
    reply.resize(static_cast<size_t>(length));
    return reply;
}

}  // namespace

Bytes event_certificate(ByteView request, ByteView evidence) {
    return ask("an event certificate", [&](void* context, char* reply, int32_t* length) {
        return VEMO_SVS_RequestEventCert(context, chars(request), length_of(request), chars(evidence),
                                         length_of(evidence), reply, length);
    });
}

Bytes time_stamp(ByteView query) {
    return ask("a time stamp", [&](void* context, char* reply, int32_t* length) {
        return VEMO_SVS_RequestTimeStamp(context, chars(query), length_of(query), reply, length);
    });
}

std::string time() {
    // Parsing and writing the time again means that callers get the fixed 14-digit form or a
    // Failure.
    const auto time = platform::parse_compact_time(as_text(ask("the time", Quillor_serverTime)));
    require(time.has_value(), kServerAnswerWrong, "the server's time is no time");
    return platform::compact_time_text(*time);
}

}  // namespace ql::server
