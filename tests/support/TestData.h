// Paths of test inputs: our own small files in tests/data and the shared real-world fixtures.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tessivane::testing {

inline std::filesystem::path testDataPath(std::string_view relative) {
  const char* root = std::getenv("TESSIVANE_TEST_DATA");
  return std::filesystem::path(root != nullptr ? root : "tests/data") / relative;
}

inline std::filesystem::path fixturePath(std::string_view relative) {
  const char* root = std::getenv("TESSIVANE_FIXTURES");
  return std::filesystem::path(root != nullptr ? root : "../shared/fixtures") / relative;
}

}  // namespace tessivane::testing
