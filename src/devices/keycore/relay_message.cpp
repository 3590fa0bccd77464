#include "keycore/relay_message.h"

#include <cstdlib>

namespace keycore {

using platform::IoResult;

platform::Path relay_folder() {
    const char* folder = secure_getenv("VEMO_RELAY_FOLDER");
    return folder && *folder ? folder : "/run/vemo-signpad";
}

bool write_message(const platform::Descriptor& pipe, const PipeRelayMessage& message, platform::Deadline deadline) {
    Bytes header;
    append_le<uint32_t>(header, message.command);
    append_le<uint32_t>(header, message.handle);
    append_le<uint32_t>(header, message.ok);
    append_le<uint32_t>(header, static_cast<uint32_t>(message.data.size()));
    return write_all(pipe.get(), SecretBytes(concat({header, message.data})).view(), deadline) == IoResult::kDone;
}

std::optional<size_t> message_size(ByteView header, size_t max_data) {
    const size_t length = load_le<uint32_t>(header.subspan(3 * sizeof(uint32_t)));
    return length <= max_data ? std::optional(kMessageHeaderSize + length) : std::nullopt;
}

PipeRelayMessage decode_message(ByteView whole) {
    const auto word = [&](size_t index) { return load_le<uint32_t>(whole.subspan(index * sizeof(uint32_t))); };
    return {.command = whole[0],
            .handle = word(1),
            .ok = word(2) != 0,
            .data = to_bytes(whole.subspan(kMessageHeaderSize))};
}

std::optional<PipeRelayMessage> read_message(const platform::Descriptor& pipe, size_t max_data,
                                             platform::Deadline deadline, const platform::Waker* waker) {
    Bytes received;
    if (read_exactly(pipe.get(), received, kMessageHeaderSize, deadline, waker) != IoResult::kDone)
        return std::nullopt;
    const auto size = message_size(received, max_data);
    received.reserve(size.value_or(0));
    const bool whole =
        size && read_exactly(pipe.get(), received, *size - kMessageHeaderSize, deadline, waker) == IoResult::kDone;
    const SecretBytes bytes(std::move(received));
    return whole ? std::optional(decode_message(bytes.view())) : std::nullopt;
}

}  // namespace keycore
