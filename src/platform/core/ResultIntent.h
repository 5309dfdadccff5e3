// ResultIntent - the two ways to leave a result unused on purpose, each saying why:
//   ignoreResult(x, "why")  the failure changes nothing for the caller (a best-effort cleanup, a
//                           cache that is only a hint); a failed Expected is logged at debug level
//                           with the reason, so that it is never silent.
//   mustSucceed(x)          a failure is a programmer error (the call cannot fail as made): the
//                           process ends naming the error; the value is answered otherwise.
// A result that may fail for reasons outside the program is handled, never dropped with either.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"

namespace tessivane {

namespace resultintent {
template <typename T>
struct IsExpected : std::false_type {};
template <typename T>
struct IsExpected<Expected<T>> : std::true_type {};

inline std::string placeOf(const std::source_location& location) {
  return std::string(location.file_name()) + ":" + std::to_string(location.line());
}
}  // namespace resultintent

template <typename T>
void ignoreResult(const T& result, std::string_view why, std::source_location location = std::source_location::current()) {
  if constexpr (resultintent::IsExpected<T>::value) {
    if (!result)
      logLine(LogLevel::debug, "result",
              resultintent::placeOf(location) + ": ignored (" + std::string(why) + "): " + result.error().description());
  }
}

template <typename T>
T mustSucceed(Expected<T> result, std::source_location location = std::source_location::current()) {
  if (!result) fatalError("a call that cannot fail failed: " + result.error().description(), location);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace tessivane
