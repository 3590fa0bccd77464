#include "support/writer.h"

#include "support/keys.h"

namespace support {

void seal_with_pin(Writer& writer, const SealLog& log, size_t sealings, bool asked_first) {
    writer.call("SignESeal", true);
    if (asked_first)
        writer.dismiss_report();
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed, sealings);
}

}  // namespace support
