#include "framework/ui_state.h"

#include "platform/clock.h"
#include "platform/key_tree.h"

namespace key_tree = platform::key_tree;

namespace {

constexpr int kSlotCount = 10;

std::string slot_key(int slot) {
    return R"(software\inkdesk\uistate\file)" + std::to_string(slot);
}

}  // namespace

std::optional<std::string> UiState::FindKeyForFile(const std::string& path) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const auto file = key_tree::get_text(slot_key(slot), "f");
        if (!file)
            break;
        if (*file == path)
            return slot_key(slot);
    }
    return std::nullopt;
}

std::string UiState::GetKeyForFile(const std::string& path) {
    if (auto key = FindKeyForFile(path))
        return *key;
    int oldest = 0;
    uint32_t oldest_time = UINT32_MAX;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const auto time = key_tree::get_number(slot_key(slot), "t");
        if (!time || !key_tree::get_text(slot_key(slot), "f"))
            return slot_key(slot);
        if (*time < oldest_time) {
            oldest = slot;
            oldest_time = *time;
        }
    }
    return slot_key(oldest);
}

void UiState::Save(const std::string& path, const PdfUiState& state) {
    const auto now = static_cast<uint32_t>(platform::system_clock().now());
    (void)key_tree::set(GetKeyForFile(path), {{"t", now},
                                              {"f", path},
                                              {"yprop", state.yprop},
                                              {"lpai", static_cast<uint32_t>(state.lpai)},
                                              {"split", state.split}});
}

std::optional<PdfUiState> UiState::Load(const std::string& path) {
    const auto key = FindKeyForFile(path);
    if (!key)
        return std::nullopt;
    const auto number = [&](const char* name) { return key_tree::get_number(*key, name).value_or(0); };
    return PdfUiState{number("yprop"), static_cast<int32_t>(number("lpai")), number("split")};
}
