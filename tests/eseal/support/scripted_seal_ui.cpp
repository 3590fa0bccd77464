#include "support/scripted_seal_ui.h"

#include <algorithm>
#include <stdexcept>

namespace support {
namespace {

template <typename Answer>
std::optional<Answer> next(std::deque<Answer>& script) {
    if (script.empty())
        return std::nullopt;
    Answer answer = std::move(script.front());
    script.pop_front();
    return answer;
}

}  // namespace

std::vector<std::string> ScriptedSealUi::take_texts() {
    std::vector<std::string> texts;
    for (const eseal::Box& box : std::exchange(boxes, {}))
        texts.push_back(box.text);
    return texts;
}

bool ScriptedSealUi::show_box(const eseal::Box& box) {
    boxes.push_back(box);
    if (while_box_open)
        while_box_open(box);
    return box.buttons != eseal::BoxButtons::kYesNo || next(yes_or_no).value_or(false);
}

std::optional<eseal::Credentials> ScriptedSealUi::select_user(const std::vector<eseal::KeyUser>& users,
                                                              const std::string&) {
    ++login_dialogs;
    const auto login = next(logins);
    if (!login)
        return std::nullopt;
    const auto user = std::ranges::find(users, login->user_name, &eseal::KeyUser::name);
    if (user == users.end())
        throw std::runtime_error("the dialog does not offer " + login->user_name);
    return eseal::Credentials{user->container, SecretBytes(ByteView(login->pin))};
}

std::optional<eseal::DisplaySize> ScriptedSealUi::ask_display_size(eseal::DisplaySize, eseal::PixelSize) {
    return next(sizes);
}

std::optional<std::string> ScriptedSealUi::ask_note(const std::string&) {
    return next(notes);
}

std::optional<int> ScriptedSealUi::choose_command(const std::vector<eseal::MenuItem>& items) {
    last_menu = items;
    const auto choice = next(choices);
    if (!choice)
        return std::nullopt;
    const auto item = std::ranges::find(items, *choice, &eseal::MenuItem::text);
    if (item == items.end() || !item->enabled)
        throw std::runtime_error("the menu does not offer " + *choice);
    return item->command;
}

void ScriptedSealUi::show_progress(int, const std::string& text) {
    progress_open = true;
    if (progress_texts.empty() || progress_texts.back() != text)
        progress_texts.push_back(text);
}

}  // namespace support
