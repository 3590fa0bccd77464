#pragma once

#include <optional>
#include <string_view>

namespace padservice {

/// Carries out "-Service", "-RegServer" or "-UnregServer" (also after "/", in any case) and says whether it worked.
/// Nothing for any other argument.
std::optional<bool> run_registration_switch(std::string_view argument);

}  // namespace padservice
