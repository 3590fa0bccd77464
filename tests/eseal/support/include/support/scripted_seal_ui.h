#pragma once

#include <deque>
#include <functional>

#include "eseal/seal_ui.h"

namespace support {

/// A person for the seal engine and the controls: answers from a script and remembers what was shown.
/// When a script has run out, the answer is Cancel or No.
class ScriptedSealUi final : public eseal::SealUi {
public:
    struct Login {
        std::string user_name;
        std::string pin;
    };

    std::deque<Login> logins;
    std::deque<bool> yes_or_no;
    std::deque<eseal::DisplaySize> sizes;
    std::deque<std::string> notes;
    /// Menu lines to choose, by their text.
    std::deque<std::string> choices;
    /// Runs while a box is open, as other events do in the box's own message loop.
    std::function<void(const eseal::Box&)> while_box_open;

    std::vector<eseal::Box> boxes;
    int login_dialogs = 0;
    std::vector<eseal::MenuItem> last_menu;
    bool progress_open = false;
    std::vector<std::string> progress_texts;
    std::string tip;
    std::string about;
    std::vector<platform::Path> opened_files;

    /// The texts of the boxes since the last call.
    std::vector<std::string> take_texts();

    bool show_box(const eseal::Box& box) override;
    std::optional<eseal::Credentials> select_user(const std::vector<eseal::KeyUser>& users,
                                                  const std::string& chosen) override;
    std::optional<eseal::DisplaySize> ask_display_size(eseal::DisplaySize current, eseal::PixelSize natural) override;
    std::optional<std::string> ask_note(const std::string& note) override;
    std::optional<int> choose_command(const std::vector<eseal::MenuItem>& items) override;
    void show_progress(int position, const std::string& text) override;
    void close_progress() override { progress_open = false; }
    void show_tip(const std::string& markup) override { tip = markup; }
    void show_about(const std::string& product) override { about = product; }
    void open_file(const platform::Path& file) override { opened_files.push_back(file); }
};

}  // namespace support
