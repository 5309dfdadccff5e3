// TemporaryFolder - a fresh folder under the system's temporary folder, removed on destruction.
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/core/Fatal.h"

namespace tessivane::testing {

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) fatalError("cannot create a temporary folder");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tessivane::testing
