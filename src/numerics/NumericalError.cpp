// NumericalError - the errors of the numerical routine collection.
#include "numerics/NumericalError.h"

#include <fmt/format.h>

#include "numerics/ErrorCodes.h"

namespace tessivane {

// Turns a message into an error of the collection's domain; numericalRoutineError adds its frame
// first and then passes through here.
Error nrErrorWithMessage(std::string_view message) {
  std::string text = message.empty() ? std::string("Numerical Recipes Error") : std::string(message);
  return Error(std::string(numericalRecipesErrorDomain), NumericsErrorCodes::code("numericalRoutineFailed"), std::move(text));
}

Error numericalRoutineError(std::string_view message) {
  // The frame is never empty, so the replacement text above cannot apply on this path.
  return nrErrorWithMessage(fmt::format("Numerical Recipes run-time error...\t\t{}\n", message));
}

}  // namespace tessivane
