// NumericalError - the errors of the numerical routine collection.
#pragma once

#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

inline constexpr std::string_view numericalRecipesErrorDomain = "Numerical_Recipes_Error";

// An error of the collection whose description is the message itself ("Numerical Recipes Error"
// when the message is empty).
Error nrErrorWithMessage(std::string_view message);

// The failure of an internal routine: the message framed as "Numerical Recipes run-time
// error...\t\t<message>\n".
Error numericalRoutineError(std::string_view message);

}  // namespace tessivane
