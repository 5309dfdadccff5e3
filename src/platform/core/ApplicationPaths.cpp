// ApplicationPaths - the folders where the system keeps its files.
#include "platform/core/ApplicationPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

namespace tessivane {
namespace {

// Works out the data and runtime folders from environment variables, treating an empty variable
// like an unset one. absoluteHome serves both the lookup of the data folder and the start-up step
// that writes the absolute form back to the environment. The runtime folder is derived separately,
// and its kind, owner and mode are checked before its path is answered.
const char* nonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// $TESSIVANE_HOME, made absolute against the working folder when it is relative; none when it is
// not set.
std::optional<std::filesystem::path> absoluteHome() {
  const char* home = nonEmptyEnvironment("TESSIVANE_HOME");
  if (home == nullptr) return std::nullopt;
  const std::filesystem::path path(home);
  if (path.is_absolute()) return path;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute;
}

}  // namespace

void resolveApplicationDataFolderAtStart() {
  const char* home = nonEmptyEnvironment("TESSIVANE_HOME");
  if (home == nullptr || std::filesystem::path(home).is_absolute()) return;
  // The last argument makes setenv replace the existing value; with 0 the relative path would
  // stay.
  if (std::optional<std::filesystem::path> absolute = absoluteHome()) ::setenv("TESSIVANE_HOME", absolute->c_str(), 1);
}

std::filesystem::path applicationDataFolder() {
  if (std::optional<std::filesystem::path> home = absoluteHome()) return *home;
  if (const char* dataHome = nonEmptyEnvironment("XDG_DATA_HOME")) {
    return std::filesystem::path(dataHome) / "Tessivane";
  }
  const char* userHome = nonEmptyEnvironment("HOME");
  // With HOME unset too, the folder is /tmp/.local/share/Tessivane.
  return std::filesystem::path(userHome != nullptr ? userHome : "/tmp") / ".local/share/Tessivane";
}

Expected<std::filesystem::path> ensureApplicationDataFolder() {
  std::filesystem::path folder = applicationDataFolder();
  std::error_code error;
  // An existing folder sets no error, so repeated calls succeed.
  std::filesystem::create_directories(folder, error);
  if (error) {
    return unexpected(Error::io(
        fmt::format("Cannot create the application data folder {}: {}", folder.string(), error.message())));
  }
  return folder;
}

Expected<std::filesystem::path> ensureRuntimeFolder() {
  std::filesystem::path folder;
  if (const char* runtime = nonEmptyEnvironment("XDG_RUNTIME_DIR")) {
    folder = std::filesystem::path(runtime) / "tessivane";
  } else {
    folder = fmt::format("/tmp/tessivane-{}", ::getuid());
  }
  // An entry that already exists goes on to the checks below, since mkdir leaves its owner and
  // mode as they were. Just the last component is created, so a missing parent is an error.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return unexpected(Error::io(
        fmt::format("Cannot create the runtime folder {}: {}", folder.string(), std::strerror(errno))));
  }
  struct stat status {};
  // lstat does not follow a symbolic link, so a link at this path is refused even when it leads to
  // a folder.
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return unexpected(Error::io(fmt::format("The runtime folder {} is not a folder", folder.string())));
  }
  // The mask covers the group and other permissions: 0700 passes, 0750 fails.
  if (status.st_uid != ::getuid() || (status.st_mode & 0077) != 0) {
    return unexpected(Error::io(fmt::format(
        "The runtime folder {} belongs to another user or is open to others", folder.string())));
  }
  return folder;
}

}  // namespace tessivane
