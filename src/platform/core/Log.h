// Log - plain diagnostic lines on stderr, one write per line so that threads do not interleave.
#pragma once

#include <string_view>

namespace tessivane {

enum class LogLevel { debug, info, warning, error };

// Writes "tessivane[<category>] <level>: <message>" as one line. Thread-safe.
void logLine(LogLevel level, std::string_view category, std::string_view message);

inline void logInfo(std::string_view category, std::string_view message) {
  logLine(LogLevel::info, category, message);
}
inline void logWarning(std::string_view category, std::string_view message) {
  logLine(LogLevel::warning, category, message);
}
inline void logError(std::string_view category, std::string_view message) {
  logLine(LogLevel::error, category, message);
}

}  // namespace tessivane
