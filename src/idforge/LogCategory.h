// LogCategory - the category of the log lines written by the code of this folder.
#pragma once

#include <string_view>

namespace tessivane {

inline constexpr std::string_view idforgeLogCategory = "idforge";

}  // namespace tessivane
