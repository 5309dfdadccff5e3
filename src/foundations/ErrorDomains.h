// ErrorDomains - the domains of the system's own errors. The numerical routine collection keeps
// its own domain, "Numerical_Recipes_Error", in numerics/NumericalError.h.
#pragma once

#include <string_view>

namespace tessivane {

inline constexpr std::string_view tessivaneErrorDomain = "Tessivane_Error";
inline constexpr std::string_view rawforgeErrorDomain = "XPC_rawforge_Error";
inline constexpr std::string_view idforgeErrorDomain = "XPC_idforge_Error";

}  // namespace tessivane
