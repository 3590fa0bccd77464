#pragma once

#include "web/page_control.h"

/// The class name under which pages create the control.
inline constexpr char kMhqClassName[] = "MHQINTERFACE.MHQInterfaceCtrl.1";

/// A new control for a page, or null when the installation's settings cannot be read.
std::unique_ptr<web::PageControl> create_mhq_control(std::shared_ptr<web::EventSink> sink);
