// NumericTestSupport - matchers shared by the tests of the numerical routines.
#pragma once

#include <gmock/gmock.h>
#include <string>

#include "platform/core/Error.h"

namespace tessivane {

// True for a routine error of the collection whose framed description carries the message.
inline bool isRoutineError(const Error& error, const std::string& message) {
  return error.domain() == "Numerical_Recipes_Error" && error.code() == 1 &&
         error.message() == "Numerical Recipes run-time error...\t\t" + message + "\n";
}

}  // namespace tessivane
