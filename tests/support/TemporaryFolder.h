// TemporaryFolder - a fresh folder under the system's temporary folder, removed on destruction.
#pragma once

#include <filesystem>
#include <string_view>

namespace tessivane::testing {

class TemporaryFolder {
public:
  explicit TemporaryFolder(std::string_view prefix = "tessivane-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

}  // namespace tessivane::testing
