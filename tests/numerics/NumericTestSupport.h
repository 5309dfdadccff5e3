// NumericTestSupport - matchers and inputs shared by the tests of the numerical routines.
#pragma once

#include <gmock/gmock.h>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

// True for a routine error of the collection whose framed description carries the message.
inline bool isRoutineError(const Error& error, const std::string& message) {
  return error.domain() == "Numerical_Recipes_Error" && error.code() == 1 &&
         error.message() == "Numerical Recipes run-time error...\t\t" + message + "\n";
}

// count values 0, step, 2 step, ...
inline std::vector<double> range(int count, double step = 1.0) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(step * i);
  return values;
}

}  // namespace tessivane
