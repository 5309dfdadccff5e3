// ProcessLockFile - an exclusive lock on a file, held by this process until the object goes. The
// system drops the lock when its holder ends, however it ends, so a lock file left behind by a
// process that has gone is simply taken over. The file holds the holder's process id as text, for
// whoever finds it held.
//
// The lock is one of open files, not of processes: a second acquire in the same process finds the
// file held too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "platform/core/Error.h"

namespace tessivane {

class ProcessLockFile {
public:
  // The file is held by another open file: its holder's process id, when the file names one.
  struct HeldElsewhere {
    std::optional<std::int64_t> processID;
  };
  using Outcome = std::variant<ProcessLockFile, HeldElsewhere>;

  // Takes the lock of file, making the file when it is missing, and writes this process's id
  // into it; or tells who holds it. An error when the file cannot be made, opened, locked or
  // written (a file of another user, an unreadable one, a read-only folder, something other than
  // a regular file); it names the file.
  [[nodiscard]] static Expected<Outcome> acquire(const std::filesystem::path& file);

  ProcessLockFile(ProcessLockFile&& other) noexcept;
  ProcessLockFile& operator=(ProcessLockFile&& other) noexcept;
  ProcessLockFile(const ProcessLockFile&) = delete;
  ProcessLockFile& operator=(const ProcessLockFile&) = delete;
  // Gives the lock up; the file stays.
  ~ProcessLockFile();

  const std::filesystem::path& file() const { return file_; }

private:
  ProcessLockFile(std::filesystem::path file, int descriptor) : file_(std::move(file)), descriptor_(descriptor) {}

  std::filesystem::path file_;
  int descriptor_ = -1;
};

}  // namespace tessivane
