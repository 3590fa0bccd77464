#pragma once

#include <optional>

#include "pdfengine/page_layout.h"

/// What zooming and fitting start from.
struct ZoomBasis {
    DisplaySetting setting;
    int layout_width = 0;
    /// In points; 0 when there is no such page.
    float first_page_width = 0;
    int client_width = 0;
    int client_height = 0;
};

/// The setting that a rotate, fit or zoom command leads to. Nothing for any other command.
std::optional<DisplaySetting> setting_after(int command, const ZoomBasis& basis);

/// Every page as wide as page 1 is at that factor. Without a page to go by, the setting stays.
DisplaySetting ZoomTo(double factor, const ZoomBasis& basis);

/// The setting after the window's size has changed: the two fit modes follow it.
DisplaySetting refitted(const ZoomBasis& basis);
