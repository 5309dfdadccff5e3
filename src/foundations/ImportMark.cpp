// ImportMark - a locked file that records an import while it runs and once it has ended.
#include "foundations/ImportMark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include "platform/io/FileSync.h"

namespace tessivane {
namespace fs = std::filesystem;
namespace {

// A mark holds three short lines; anything longer is no mark of ours.
constexpr std::size_t maximumRecordBytes = 4096;
constexpr std::string_view processKey = "process ";
constexpr std::string_view witnessKey = "witness ";
constexpr std::string_view objectKey = "object ";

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

std::string recordText(const ImportMark::Record& record) {
  std::string text = fmt::format("{}{}\n{}{}\n", processKey, record.process, witnessKey, record.witness->string());
  if (record.objectURI) text += fmt::format("{}{}\n", objectKey, *record.objectURI);
  return text;
}

bool writeAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The record of the mark open at descriptor; what cannot be read stays unset (an older mark, or one
// cut short by a full disk, has no witness and counts as left by an incomplete import).
ImportMark::Record readRecord(int descriptor) {
  std::array<char, maximumRecordBytes> buffer{};
  ssize_t count = 0;
  do count = ::pread(descriptor, buffer.data(), buffer.size(), 0);
  while (count < 0 && errno == EINTR);
  ImportMark::Record record;
  std::string_view text(buffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a line without its end was not written whole
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.starts_with(processKey)) {
      const std::string_view number = line.substr(processKey.size());
      pid_t process = 0;
      if (std::from_chars(number.data(), number.data() + number.size(), process).ec == std::errc{}) record.process = process;
    } else if (line.starts_with(witnessKey)) {
      record.witness = Uuid::fromString(line.substr(witnessKey.size()));
    } else if (line.starts_with(objectKey)) {
      record.objectURI = std::string(line.substr(objectKey.size()));
    }
  }
  return record;
}

// Makes the new mark durable before the first save of what it marks, as a data file would be.
bool syncMark(int descriptor, const fs::path& folder) {
  if (!fileSyncEnabled()) return true;
  if (::fsync(descriptor) != 0) return false;
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return true;
  ::fsync(directory);
  ::close(directory);
  return true;
}

}  // namespace

Expected<ImportMark> ImportMark::place(const fs::path& file, std::optional<std::string> objectURI) {
  const fs::path folder = file.parent_path();
  const fs::path temporary = fs::path(file).concat(fmt::format(".{}", ::getpid()));
  Record record{.process = ::getpid(), .witness = Uuid::random(), .objectURI = std::move(objectURI)};
  const int descriptor = openMarkFile(temporary, O_RDWR | O_CREAT | O_TRUNC);
  if (descriptor < 0)
    return unexpected(Error::ioFromErrno(fmt::format("{}: the import cannot be marked", folder.string())));
  ImportMark mark(temporary, descriptor, record);
  auto failed = [&](Error failure) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return unexpected(std::move(failure));
  };
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    return failed(Error::ioFromErrno(fmt::format("{}: the import mark cannot be locked", folder.string())));
  // A mark without its witness could never tell a complete import: it must be written whole.
  if (!writeAll(descriptor, recordText(record)) || !syncMark(descriptor, folder))
    return failed(Error::ioFromErrno(fmt::format("{}: the import mark cannot be written", folder.string())));
  std::error_code error;
  fs::rename(temporary, file, error);
  if (error)
    return failed(Error::io(fmt::format("{}: the import cannot be marked: {}", folder.string(), error.message())));
  mark.file_ = file;
  return mark;
}

ImportMark::State ImportMark::stateOf(const fs::path& file) {
  const int descriptor = openMarkFile(file, O_RDONLY);
  if (descriptor < 0) return State::none;
  const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  const bool stillThere = held || isStillTheFileAt(descriptor, file);
  ::close(descriptor);
  if (held) return State::importing;
  return stillThere ? State::left : State::none;
}

std::optional<ImportMark> ImportMark::takeOverLeft(const fs::path& file) {
  const int descriptor = openMarkFile(file, O_RDONLY);
  if (descriptor < 0) return std::nullopt;
  ImportMark mark(file, descriptor, {});
  // A mark removed between the open and the lock has just been settled by someone else.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || !isStillTheFileAt(descriptor, file)) return std::nullopt;
  mark.record_ = readRecord(descriptor);
  return mark;
}

ImportMark::ImportMark(ImportMark&& other) noexcept
    : file_(std::move(other.file_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      record_(std::move(other.record_)) {}

ImportMark& ImportMark::operator=(ImportMark&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    record_ = std::move(other.record_);
  }
  return *this;
}

ImportMark::~ImportMark() { release(); }

void ImportMark::release() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

Expected<void> ImportMark::remove() {
  std::error_code error;
  fs::remove(file_, error);
  release();
  if (error) return unexpected(Error::io(fmt::format("{}: cannot be removed: {}", file_.string(), error.message())));
  return {};
}

}  // namespace tessivane
