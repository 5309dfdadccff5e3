// ServiceLauncher - starts a service executable over a new socket pair.
#include "platform/ipc/ServiceLauncher.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/core.h>

// Turns a service's file name into a checked path, makes a stream socket pair and starts the
// program with one end on descriptor 3, while the caller keeps the other end. The launch without a
// connection shares the path check and the spawn step, and only skips the sockets. A failure comes
// back as an error after the socket ends opened so far are closed. Nothing here waits for the
// child, so reaping it is left to the caller.
extern char** environ;

namespace tessivane {
namespace {

// Refusing a slash also keeps an absolute name from replacing the directory when operator/ joins
// the two.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// posix_spawn's dup2 clears close-on-exec only when the two descriptors differ.
Expected<int> awayFromInheritedSlot(int descriptor) {
  if (descriptor != ServiceLauncher::inheritedDescriptor) return descriptor;
  // Takes the lowest free descriptor from 4 up. The old one is closed whether or not this
  // succeeds, so the caller must use only the result.
  int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, ServiceLauncher::inheritedDescriptor + 1);
  // close() may overwrite errno, which the error below still has to report.
  int saved = errno;
  ::close(descriptor);
  errno = saved;
  if (moved < 0) return unexpected(Error::ioFromErrno("Cannot move a socket descriptor"));
  return moved;
}

}  // namespace

Expected<std::filesystem::path> ServiceLauncher::executableDirectory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return unexpected(Error::io(fmt::format("Cannot find the running executable: {}", error.message())));
  return self.parent_path();
}

Expected<std::filesystem::path> ServiceLauncher::executablePath(const ServiceLaunch& launch) {
  if (!isPlainFileName(launch.executableName)) {
    return unexpected(Error::invalidArgument(fmt::format("\"{}\" is not a plain executable name", launch.executableName)));
  }
  std::filesystem::path directory = launch.directory;
  if (directory.empty()) {
    Expected<std::filesystem::path> own = executableDirectory();
    if (!own) return own;
    directory = *own;
  }
  std::filesystem::path path = directory / launch.executableName;
  if (::access(path.c_str(), X_OK) != 0) {
    return unexpected(Error::notFound(fmt::format("No service executable at {}", path.string())));
  }
  return path;
}

Expected<pid_t> ServiceLauncher::spawn(const std::filesystem::path& path, int childDescriptor) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (childDescriptor >= 0) ::posix_spawn_file_actions_adddup2(&actions, childDescriptor, inheritedDescriptor);
  std::string program = path.string();
  char* arguments[] = {program.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns the error number instead of setting errno, so the message is built from
  // result.
  int result = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    return unexpected(Error::io(fmt::format("Cannot start {}: {}", program, std::strerror(result))));
  }
  return child;
}

Expected<LaunchedService> ServiceLauncher::launch(const ServiceLaunch& launch) {
  Expected<std::filesystem::path> path = executablePath(launch);
  if (!path) return unexpected(path.error());
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return unexpected(Error::ioFromErrno("Cannot make a socket pair"));
  }
  // On failure pair[1] is already closed, which leaves only pair[0] to release.
  Expected<int> childEnd = awayFromInheritedSlot(pair[1]);
  if (!childEnd) {
    ::close(pair[0]);
    return unexpected(childEnd.error());
  }
  // Our copy of the child's end is closed on success too; if it stayed open, reads on pair[0]
  // would not reach end of file once the child exits.
  Expected<pid_t> child = spawn(*path, *childEnd);
  ::close(*childEnd);
  if (!child) {
    ::close(pair[0]);
    return unexpected(child.error());
  }
  return LaunchedService{pair[0], *child};
}

Expected<pid_t> ServiceLauncher::launchWithoutConnection(const ServiceLaunch& launch) {
  Expected<std::filesystem::path> path = executablePath(launch);
  if (!path) return unexpected(path.error());
  return spawn(*path, -1);
}

}  // namespace tessivane
