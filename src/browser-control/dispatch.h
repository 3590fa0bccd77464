#pragma once

#include "web/page_control.h"

/// The names under which pages create the control: its ProgID and its class id.
inline constexpr std::string_view kMhqClassNames[] = {"MHQINTERFACE.MHQInterfaceCtrl.1",
                                                      "clsid:FC2D33F2-9DC1-4EC5-AD99-21470057FAB2"};

/// A new control for a page, or null when the installation's settings cannot be read.
std::unique_ptr<web::PageControl> create_mhq_control(std::shared_ptr<web::EventSink> sink);
