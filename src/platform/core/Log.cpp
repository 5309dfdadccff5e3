// Log - plain diagnostic lines on stderr.
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

#include <fmt/core.h>

namespace tessivane {
namespace {

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
  }
  return "info";
}

// The mutex is built on first use, so a log call made during static initialization in another
// source file finds it ready.
std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void logLine(LogLevel level, std::string_view category, std::string_view message) {
  // The line is built before the lock is taken, so threads wait for each other only during the
  // write and flush.
  std::string line = fmt::format("tessivane[{}] {}: {}\n", category, levelName(level), message);
  std::lock_guard lock(logMutex());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tessivane
