// ServiceLauncher - starts a service executable with one end of a new socket pair as its
// descriptor 3: posix_spawn, no shell, no search path, the argument list {path} only, and no
// other descriptor of ours (every descriptor we make is close-on-exec).
#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/core/Error.h"

namespace tessivane {

struct ServiceLaunch {
  // A plain file name, found only in `directory`.
  std::string executableName;
  // Empty: the folder of the running executable.
  std::filesystem::path directory;
};

struct LaunchedService {
  int descriptor = -1;  // our end of the socket pair; the caller owns it
  pid_t processIdentifier = 0;
};

class ServiceLauncher {
public:
  // The descriptor on which a launched service finds its connection.
  static constexpr int inheritedDescriptor = 3;

  [[nodiscard]] static Expected<LaunchedService> launch(const ServiceLaunch& launch);
  // Starts the executable with no connection and no argument but its path, for a program that
  // finds its work by itself; answers its process, which the caller reaps (ChildProcessWatch).
  [[nodiscard]] static Expected<pid_t> launchWithoutConnection(const ServiceLaunch& launch);
  // The folder of the running executable (from /proc/self/exe).
  [[nodiscard]] static Expected<std::filesystem::path> executableDirectory();

private:
  [[nodiscard]] static Expected<std::filesystem::path> executablePath(const ServiceLaunch& launch);
  // childDescriptor becomes the child's inheritedDescriptor; -1: the child inherits none.
  [[nodiscard]] static Expected<pid_t> spawn(const std::filesystem::path& path, int childDescriptor);
};

}  // namespace tessivane
