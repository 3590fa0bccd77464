/*
 * Works out which display setting follows from a zoom, fit or rotation command, without touching
 * the view. The caller gathers the current setting and sizes in a ZoomBasis and applies what comes
 * back. The rotation survives each change of size, and the mode and size survive each rotation.
 */
#include "docview/view_zoom.h"

#include <algorithm>

#include "framework/commands.h"

namespace {

constexpr int kMinWidth = 20;
constexpr int kMaxWidth = 4000;
constexpr int kMaxGrowth = 200;

constexpr struct {
    Command command;
    double factor;
} kPresets[] = {
    {kCmdZoom5, 0.05}, {kCmdZoom7_5, 0.075}, {kCmdZoom12_5, 0.125}, {kCmdZoom25, 0.25},
    {kCmdZoom50, 0.5}, {kCmdZoom75, 0.75},   {kCmdZoom125, 1.25},   {kCmdZoom150, 1.5},
    {kCmdZoom200, 2},  {kCmdZoom400, 4},     {kCmdZoom800, 8},
};

}  // namespace

std::optional<DisplaySetting> setting_after(int command, const ZoomBasis& basis) {
    const DisplaySetting& now = basis.setting;
    const auto sized = [&](FitMode mode, int size) { return DisplaySetting{mode, size, now.rotation}; };
    // Turning back is done by adding 270, which keeps the angle from going negative: 0 becomes 270
    // and 90 becomes 0.
    const auto turned = [&](int degrees) { return DisplaySetting{now.mode, now.size, (now.rotation + degrees) % 360}; };
    const int width = basis.layout_width;
    switch (command) {
        case kCmdRotateClockwise: return turned(90);
        case kCmdRotateCounterClockwise: return turned(270);
        case kCmdFitWidth: return sized(FitMode::kFitWidth, basis.client_width);
        case kCmdFitHeight: return sized(FitMode::kFitHeight, basis.client_height);
        // Starts from the width on show, whatever the mode. A width of 400 grows by a quarter to
        // 500, but 1000 only to 1200, as the step is limited to 200.
        case kCmdZoomIn: return sized(FitMode::kFixedWidth, std::min({width + kMaxGrowth, width * 5 / 4, kMaxWidth}));
        case kCmdZoomOut: return sized(FitMode::kFixedWidth, std::max(width * 4 / 5, kMinWidth));
        case kCmdZoomDec100:
        case kCmdZoomInc100: return sized(FitMode::kActualSize, 0);
        default: break;
    }
    for (const auto& preset : kPresets)
        if (preset.command == command)
            return ZoomTo(preset.factor, basis);
    // Nothing means that the command is not about the display, so the caller can try it elsewhere.
    return std::nullopt;
}

DisplaySetting ZoomTo(double factor, const ZoomBasis& basis) {
    if (basis.first_page_width <= 0)
        return basis.setting;
    // A first page 595 wide at 1.5 gives 892, the half being cut off.
    return {FitMode::kFixedWidth, truncated(basis.first_page_width * factor), basis.setting.rotation};
}

DisplaySetting refitted(const ZoomBasis& basis) {
    DisplaySetting setting = basis.setting;
    if (setting.mode == FitMode::kFitWidth)
        setting.size = basis.client_width;
    else if (setting.mode == FitMode::kFitHeight)
        setting.size = basis.client_height;
    return setting;
}
