#pragma once

#include "QuillorClient.h"
#include "package.h"
#include "settings.h"

namespace svs {

struct Answer {
    int32_t code = kOk;
    Bytes value;  ///< the first argument of the reply
};

/// What lies behind a context.
class Client {
public:
    explicit Client(Settings settings);

    /// Sends the application name and the arguments. A request that has gone out is never sent to another server:
    /// the first may have carried it out.
    Answer ask(Command command, std::vector<ByteView> arguments);

private:
    platform::Descriptor connect(platform::Deadline deadline);
    Answer fail(Command command, std::string_view reason);
    void log(LogLevel level, std::string_view text, int line = __builtin_LINE());

    Settings m_settings;
    QZLog m_log;
};

}  // namespace svs
