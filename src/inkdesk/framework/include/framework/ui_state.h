#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// How a PDF was left.
struct PdfUiState {
    uint32_t yprop = 0;  ///< the scroll position, in millionths of the layout's height
    int32_t lpai = 0;    ///< the current sidebar page, or -1
    uint32_t split = 0;  ///< the width of the navigation pane, or 0 when it is collapsed

    bool operator==(const PdfUiState&) const = default;
};

/// Keeps that for the last ten files, in ten keys of the key tree. Failures are silent.
namespace UiState {

/// The key that holds the file's state.
std::optional<std::string> FindKeyForFile(const std::string& path);

/// That key, or else the first unused one, or else the one that was written longest ago.
std::string GetKeyForFile(const std::string& path);

void Save(const std::string& path, const PdfUiState& state);
std::optional<PdfUiState> Load(const std::string& path);

}  // namespace UiState
