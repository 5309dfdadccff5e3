// fatalError - ends the process for a state that cannot happen, naming the source file.
#pragma once

#include <source_location>
#include <string_view>

namespace tessivane {

// Writes "Fatal error in <file>:<line> (<function>): <message>" to stderr and aborts.
// For programmer errors and impossible states only; bad input is an Error.
[[noreturn]] void fatalError(std::string_view message,
                             std::source_location location = std::source_location::current());

}  // namespace tessivane
