// TemporaryFolder - a fresh folder under the system's temporary folder, removed on destruction.
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Fatal.h"

namespace tessivane::testing {

namespace {

// Makes folders that carry their maker's process id in the name, and sweeps a parent folder for
// those whose maker has ended. The sweep reads the id back out of the name, so the constructor's
// pattern and makerOf must change together, and a prefix that does not start with ownPrefix is
// never swept.
constexpr std::string_view ownPrefix = "tessivane-";
constexpr std::size_t uniqueTailLength = 6;  // mkdtemp's XXXXXX

// The process id in a name "tessivane-<kind>-<pid>-XXXXXX", or none for any other name.
std::optional<pid_t> makerOf(std::string_view name) {
  if (!name.starts_with(ownPrefix) || name.size() < uniqueTailLength + 2) return std::nullopt;
  // For "tessivane-home-42-aB3dE9", tail is 17 and pidStart 14, which leaves "42".
  const std::size_t tail = name.size() - uniqueTailLength - 1;
  if (name[tail] != '-') return std::nullopt;
  const std::size_t pidStart = name.rfind('-', tail - 1);
  // In "tessivane-42-aB3dE9" the dash found is the prefix's own, at 9, so a name without a kind is
  // refused.
  if (pidStart == std::string_view::npos || pidStart < ownPrefix.size()) return std::nullopt;
  const std::string_view digits = name.substr(pidStart + 1, tail - pidStart - 1);
  pid_t pid = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // The digits must be used up, and 0 is refused because kill would take it for the caller's
  // process group.
  if (failure != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Signal 0 only probes. A process of another user fails with EPERM and so counts as running.
bool hasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

bool isOwnFolder(const std::filesystem::path& path) {
  // lstat does not follow links, so a link to a folder is not taken for one.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

}  // namespace

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
  const std::string name = std::string(prefix) + "-" + std::to_string(::getpid()) + "-XXXXXX";
  std::string pattern = (std::filesystem::temp_directory_path() / name).string();
  // mkdtemp writes the unique tail into pattern itself, which then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) fatalError("cannot create a temporary folder");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryFolder::removeFoldersOfEndedProcesses(const std::filesystem::path& parent) {
  std::error_code error;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::optional<pid_t> maker = makerOf(entry.path().filename().native());
    if (!maker || !hasEnded(*maker) || !isOwnFolder(entry.path())) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace tessivane::testing
