// BenchFolder - fresh folders for benchmarks, removed at exit.
#include "support/BenchFolder.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "platform/core/Fatal.h"

namespace tessivane::bench {
namespace {

// The list is allocated and not deleted, so it still exists when removeFolders() runs at exit,
// whatever the order in which statics are destroyed.
std::vector<std::filesystem::path>& foldersToRemove() {
  static auto* const folders = new std::vector<std::filesystem::path>;
  return *folders;
}

void removeFolders() {
  for (const std::filesystem::path& folder : foldersToRemove()) {
    // With an error code, a folder that cannot be removed throws nothing and the loop goes on to
    // the next.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

}  // namespace

std::filesystem::path makeBenchFolder(std::string_view prefix) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(removeFolders); });
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so afterwards pattern holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) fatalError("cannot create a temporary folder for a benchmark");
  foldersToRemove().emplace_back(pattern);
  return pattern;
}

}  // namespace tessivane::bench
