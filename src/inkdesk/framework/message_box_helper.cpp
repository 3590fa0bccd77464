#include "framework/reader_context.h"
#include "platform/text.h"

namespace {

/// These screens show the reader where the person at the desk cannot see it, so boxes stay on the primary screen.
bool faces_the_signer(DeviceKind kind) {
    return kind == SCREEN_MORGAN10 || kind == SCREEN_WACOM10 || kind == SCREEN_YJA;
}

}  // namespace

MessageBoxHelper::MessageBoxHelper(const ReaderContext& context) : m_context(context) {
    m_dialog = [&context](const std::string& text, MSG_LEVEL level) {
        MHQMsg box;
        box.set_pop_center_parent_window(!faces_the_signer(context.devices.script_device));
        return box.show_dialog(platform::to_gbk(text).c_str(), level, nullptr, 0, context.main_window);
    };
}

int MessageBoxHelper::show(const std::string& text, MSG_LEVEL level) {
    ++m_open_boxes;
    const int result = m_dialog(text, level);
    --m_open_boxes;
    return result;
}

int MessageBoxHelper::show_unless_hidden(const std::string& text, MSG_LEVEL level) {
    return m_context.config.HidePopMessage > level ? 0 : show(text, level);
}
