/*
 * Puts a C interface around Client: the context handed to the caller is a pointer to a Client on
 * the heap, which VEMO_SVS_Final deletes. The entry points run their work inside entry(), which
 * turns a null context and standard exceptions into codes. Calls to the server go through
 * request(), which checks the caller's pointers, asks the Client and lets hand_out() copy the
 * value into the caller's buffer. Initialization has to succeed before a context can be used.
 */
#include <algorithm>
#include <memory>

#include "client.h"

using namespace svs;

namespace {

constexpr char kUsualConfiguration[] = "/etc/vemo/QuillorClient.ini";

struct Input {
    const char* data;
    int32_t length;
};

struct Output {
    char* buffer;
    int32_t* length;
};

/// The frame of every entry point: it needs a context, and lets no exception out.
template <typename Body>
int32_t entry(const void* context, Body body) noexcept {
    // std::bad_alloc derives from std::exception, so its handler has to come first; otherwise a
    // lack of memory would be reported as kUnreachable.
    try {
        return context ? body() : kNoContext;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const std::exception&) {
        return kUnreachable;
    }
}

// A reply that reports success but brings no value counts as a failure of the server, since the
// caller was promised one.
int32_t hand_out(ByteView value, Output output) {
    if (value.empty())
        return kUnreachable;
    // The needed length replaces the capacity in either case, and the old capacity is what gets
    // compared. For a value of 14 bytes, a capacity of 10 gives kBadParameter, leaves the buffer
    // untouched and sets the length to 14; a capacity of 14 is enough.
    if (std::exchange(*output.length, static_cast<int32_t>(value.size())) < std::ssize(value))
        return kBadParameter;
    std::ranges::copy(as_text(value), output.buffer);
    return kOk;
}

int32_t request(void* context, Command command, std::initializer_list<Input> inputs,
                std::optional<Output> output = std::nullopt) {
    return entry(context, [&]() -> int32_t {
        std::vector<ByteView> arguments;
        for (const Input& input : inputs) {
            if (!input.data || input.length <= 0)
                return kBadParameter;
            // Only a view: the caller's memory has to stay unchanged until ask() has returned.
            arguments.emplace_back(std::string_view(input.data, static_cast<size_t>(input.length)));
        }
        if (output && (!output->buffer || !output->length))
            return kBadParameter;
        const Answer answer = static_cast<Client*>(context)->ask(command, std::move(arguments));
        // The buffer's size is judged only after the server has answered, so calling again with a
        // larger buffer sends a second request.
        return answer.code == kOk && output ? hand_out(answer.value, *output) : answer.code;
    });
}

}  // namespace

int32_t VEMO_SVS_Init_DefaultByLogPath(void** context, const char* configuration_path, const char* log_path) {
    // Here entry() tests the address of the caller's variable, not its content. The variable is
    // nulled before anything can fail, so after a failed start VEMO_SVS_Final finds no context and
    // deletes nothing.
    return entry(context, [&] {
        *context = nullptr;
        auto settings = Settings::read(configuration_path ? configuration_path : kUsualConfiguration);
        if (!settings)
            return kBadConfiguration;
        if (log_path && *log_path)
            settings->log_file = log_path;
        *context = std::make_unique<Client>(std::move(*settings)).release();
        return kOk;
    });
}

int32_t VEMO_SVS_Final(void** context) {
    return entry(context ? *context : nullptr, [&] {
        // The caller's variable is nulled before the Client is destroyed; a second call with the
        // same variable gives kNoContext instead of deleting twice.
        const std::unique_ptr<Client> ended(static_cast<Client*>(std::exchange(*context, nullptr)));
        return kOk;
    });
}

int32_t VEMO_SVS_checkConnect(void* context, const char* data, int32_t length) {
    return request(context, Command::kCheckConnection, {{data, length}});
}

int32_t VEMO_SVS_SendPdf(void* context, const char* message, int32_t length) {
    return request(context, Command::kSubmitPdf, {{message, length}});
}

int32_t VEMO_SVS_RequestEventCert(void* context, const char* certificate_request, int32_t request_length,
                                  const char* evidence, int32_t evidence_length, char* certificate, int32_t* length) {
    return request(context, Command::kEventCertificate,
                   {{certificate_request, request_length}, {evidence, evidence_length}}, Output{certificate, length});
}

int32_t VEMO_SVS_RequestTimeStamp(void* context, const char* query, int32_t query_length, char* response,
                                  int32_t* length) {
    return request(context, Command::kTimeStamp, {{query, query_length}}, Output{response, length});
}

int32_t Quillor_serverTime(void* context, char* time, int32_t* length) {
    return request(context, Command::kServerTime, {}, Output{time, length});
}
