// fatalError - ends the process for a state that cannot happen, naming the source file.
#include "platform/core/Fatal.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

namespace tessivane {

void fatalError(std::string_view message, std::source_location location) {
  std::string line = fmt::format("Fatal error in {}:{} ({}): {}\n", location.file_name(),
                                 location.line(), location.function_name(), message);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tessivane
