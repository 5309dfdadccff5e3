// RunImportMark - a locked file in a run's folder while the run is being imported.
#include "foundations/RunImportMark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace tessivane {
namespace fs = std::filesystem;
namespace {

// Tells a running import from a dead one by an flock on a file in the run's folder. place creates
// and locks the file under a temporary name before renaming it, stateOf probes the lock,
// takeOverAbandoned claims it, and complete removes the file. The object owns the descriptor, and
// closing it drops the lock. Close-on-exec matters for that: a program started by the importer
// would otherwise inherit the descriptor and keep the lock alive after the importer ended.
int openMarkFile(const fs::path& file, int flags) {
  return ::open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// True while descriptor is still the file at path (the mark was not removed or replaced meanwhile).
bool isStillTheFileAt(int descriptor, const fs::path& path) {
  struct stat held{};
  struct stat named{};
  if (::fstat(descriptor, &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

Expected<RunImportMark> RunImportMark::place(const fs::path& folder) {
  const fs::path file = folder / std::string(fileName);
  // The process number keeps two processes marking the same folder from truncating each other's
  // temporary file.
  const fs::path temporary = folder / fmt::format("{}.{}", fileName, ::getpid());
  const int descriptor = openMarkFile(temporary, O_RDWR | O_CREAT | O_TRUNC);
  if (descriptor < 0)
    return unexpected(Error::ioFromErrno(fmt::format("{}: the import cannot be marked", folder.string())));
  // From here the mark owns the descriptor, so each early return below closes it.
  RunImportMark mark(temporary, descriptor);
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    Error failure = Error::ioFromErrno(fmt::format("{}: the import mark cannot be locked", folder.string()));
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return unexpected(std::move(failure));
  }
  const std::string owner = fmt::format("{}\n", ::getpid());
  if (::write(descriptor, owner.data(), owner.size()) < 0) {
    // The process number is for people only; the lock is the mark.
  }
  std::error_code error;
  // The lock belongs to the open file, not to its name, so it survives the rename.
  fs::rename(temporary, file, error);
  if (error) {
    fs::remove(temporary, error);
    return unexpected(Error::io(fmt::format("{}: the import cannot be marked: {}", folder.string(), error.message())));
  }
  // Until now file_ held the temporary name; complete must remove the final one.
  mark.file_ = file;
  return mark;
}

RunImportMark::State RunImportMark::stateOf(const fs::path& folder) {
  const fs::path file = folder / std::string(fileName);
  const int descriptor = openMarkFile(file, O_RDONLY);
  if (descriptor < 0) return State::none;
  // A shared lock lets several probes run side by side and is refused while an importer holds its
  // exclusive one.
  const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  // When the lock was free, the file may have been removed after the open by an import that
  // completed; comparing device and inode tells that case, reported as none, from a mark left
  // behind.
  const bool stillThere = held || isStillTheFileAt(descriptor, file);
  ::close(descriptor);
  if (held) return State::importing;
  return stillThere ? State::abandoned : State::none;
}

std::optional<RunImportMark> RunImportMark::takeOverAbandoned(const fs::path& folder) {
  const fs::path file = folder / std::string(fileName);
  const int descriptor = openMarkFile(file, O_RDONLY);
  if (descriptor < 0) return std::nullopt;
  RunImportMark mark(file, descriptor);
  // A mark removed between the open and the lock belonged to an import that has just completed.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || !isStillTheFileAt(descriptor, file)) return std::nullopt;
  return mark;
}

RunImportMark::RunImportMark(RunImportMark&& other) noexcept
    : file_(std::move(other.file_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

RunImportMark& RunImportMark::operator=(RunImportMark&& other) noexcept {
  if (this != &other) {
    // Closes the mark held so far; overwriting descriptor_ would leak it and keep its folder
    // locked.
    release();
    file_ = std::move(other.file_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

RunImportMark::~RunImportMark() { release(); }

void RunImportMark::release() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

Expected<void> RunImportMark::complete() {
  std::error_code error;
  // Removal comes before release: a mark unlocked while still in place would look abandoned to a
  // clean-up, which could then take the finished run for a leftover. A file already gone is no
  // error.
  fs::remove(file_, error);
  release();
  if (error) return unexpected(Error::io(fmt::format("{}: cannot be removed: {}", file_.string(), error.message())));
  return {};
}

}  // namespace tessivane
