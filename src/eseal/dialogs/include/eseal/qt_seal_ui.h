#pragma once

#include <memory>

#include "eseal/seal_ui.h"

namespace eseal {

/// The seal line's windows. It starts Qt in a host that has not (ui/guest_application.h). Where no window can be shown,
/// a box goes to standard error and every question counts as cancelled.
class QtSealUi final : public SealUi {
public:
    QtSealUi();
    ~QtSealUi() override;

    bool show_box(const Box& box) override;
    std::optional<Credentials> select_user(const std::vector<KeyUser>& users, const std::string& chosen) override;
    std::optional<DisplaySize> ask_display_size(DisplaySize current, PixelSize natural) override;
    std::optional<std::string> ask_note(const std::string& note) override;
    std::optional<int> choose_command(const std::vector<MenuItem>& items) override;
    void show_progress(int position, const std::string& text) override;
    void close_progress() override;
    void show_tip(const std::string& markup) override;
    void show_about(const std::string& product) override;
    void open_file(const platform::Path& file) override;

private:
    struct Modeless;
    std::unique_ptr<Modeless> m_modeless;
};

}  // namespace eseal
