#pragma once

#include "web/page_control.h"

namespace eseal {

/// The names under which pages create the seal: its ProgID and its class id.
inline constexpr std::string_view kPageSealerClassNames[] = {"VEMOPAGESEALER.VEMOPageSealerCtrl.1",
                                                             "clsid:820390E5-1C07-483D-AEED-6A0EDF640AA2"};

std::unique_ptr<web::PageControl> create_page_sealer(std::shared_ptr<web::EventSink> sink);

}  // namespace eseal
