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

std::optional<PipeRelayMessage> read_message(const platform::Descriptor& pipe, size_t max_data,
                                             platform::Deadline deadline, const platform::Waker* waker) {
    Bytes header;
    if (read_exactly(pipe.get(), header, 4 * sizeof(uint32_t), deadline, waker) != IoResult::kDone)
        return std::nullopt;
    const auto word = [&](size_t index) { return load_le<uint32_t>(ByteView(header).subspan(4 * index)); };
    PipeRelayMessage message{.command = header[0], .handle = word(1), .ok = word(2) != 0};
    const size_t length = word(3);
    if (length > max_data || read_exactly(pipe.get(), message.data, length, deadline, waker) != IoResult::kDone)
        return std::nullopt;
    return message;
}

}  // namespace keycore
