// TemporaryFolder - a fresh folder under the system's temporary folder, removed on destruction.
// Its name carries the id of the process that made it, so that the folders of a test run that
// crashed or was killed on a timeout can be told apart and removed by a later run.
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

  // Removes the folders in parent that a TemporaryFolder of ours made in a process that has
  // ended; folders of running processes, of other users and of other names are left alone.
  static void removeFoldersOfEndedProcesses(const std::filesystem::path& parent);

private:
  std::filesystem::path path_;
};

}  // namespace tessivane::testing
