// ProcessLockFile - an exclusive lock on a file for the life of its holder.
#include "platform/io/ProcessLockFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <utility>

#include "platform/io/FileDescriptor.h"

namespace tessivane {
namespace {

constexpr std::size_t processIDTextLimit = 32;

Error lockFileError(const std::filesystem::path& file, std::string_view what) {
  return Error::ioFromErrno(fmt::format("The lock file \"{}\" cannot be {}", file.string(), what));
}

// The process id written at the head of the file, when it holds one.
std::optional<std::int64_t> readProcessID(int descriptor) {
  char text[processIDTextLimit];
  const ssize_t count = ::pread(descriptor, text, sizeof text, 0);
  if (count <= 0) return std::nullopt;
  std::int64_t processID = 0;
  const char* end = text + count;
  auto [after, error] = std::from_chars(text, end, processID);
  if (error != std::errc() || processID <= 0 || (after != end && *after != '\n')) return std::nullopt;
  return processID;
}

bool writeProcessID(int descriptor) {
  const std::string text = fmt::format("{}\n", static_cast<std::int64_t>(::getpid()));
  if (::ftruncate(descriptor, 0) != 0) return false;
  return ::pwrite(descriptor, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

}  // namespace

Expected<ProcessLockFile::Outcome> ProcessLockFile::acquire(const std::filesystem::path& file) {
  // Not through a symbolic link, and never handed on to the programs this one starts.
  FileDescriptor descriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!descriptor.isOpen()) return unexpected(lockFileError(file, "opened"));
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) return unexpected(lockFileError(file, "read"));
  if (!S_ISREG(status.st_mode))
    return unexpected(Error::io(fmt::format("The lock file \"{}\" is not a regular file", file.string())));
  if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Outcome(HeldElsewhere{readProcessID(descriptor.get())});
    return unexpected(lockFileError(file, "locked"));
  }
  if (!writeProcessID(descriptor.get())) return unexpected(lockFileError(file, "written"));
  // The lock belongs to the open file, which the copy keeps open once descriptor closes its own.
  const int held = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 0);
  if (held < 0) return unexpected(lockFileError(file, "kept open"));
  return Outcome(ProcessLockFile(file, held));
}

ProcessLockFile::ProcessLockFile(ProcessLockFile&& other) noexcept
    : file_(std::move(other.file_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

ProcessLockFile& ProcessLockFile::operator=(ProcessLockFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    file_ = std::move(other.file_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

ProcessLockFile::~ProcessLockFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace tessivane
