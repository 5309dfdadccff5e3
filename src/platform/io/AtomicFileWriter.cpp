// AtomicFileWriter - a file written in pieces under a temporary name, then fsync and rename.
#include "platform/io/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include "platform/core/Fatal.h"
#include "platform/io/FileSync.h"

namespace tessivane {
namespace {

// Writes a file under a temporary name in the destination's folder and gives it the final name
// only at commit. AtomicFileWriter forwards to a TemporaryFile, which owns the descriptor and the
// temporary path; these two fields record how far the work has come and what the destructor must
// still undo. The order is open, any number of writes, then one successful commit, either
// replacing the destination or refusing to. Failures of system calls come back as errors, while
// writing or committing after the end is a fatal error.
constexpr int maxNameAttempts = 32;
constexpr std::size_t maxStemBytes = 200;

// The caller passes errno as an argument, so its value is taken before the formatting here can
// change it.
Error systemError(const std::filesystem::path& destination, std::string_view step, int code) {
  return Error::io(fmt::format("cannot write \"{}\": {} failed: {}", destination.string(), step, std::strerror(code)));
}

std::filesystem::path folderOf(const std::filesystem::path& destination) {
  std::filesystem::path folder = destination.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Each thread seeds its own generator once, so no lock is needed. The mask leaves 48 bits, which
// always print as 12 digits: 0xab gives "0000000000ab". Uniqueness comes from O_EXCL in create,
// not from here.
std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return fmt::format("{:012x}", generator() & 0xffffffffffffULL);
}

}  // namespace

// An open temporary file beside the destination; removed unless committed.
class AtomicFileWriter::TemporaryFile {
public:
  explicit TemporaryFile(const std::filesystem::path& destination) : destination_(destination) {}
  // Covers both a failed step and a writer dropped without a commit; after a successful commit
  // both fields are cleared and nothing is done.
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // A copy would close the same descriptor and unlink the same path a second time.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Expected<void> create() {
    std::filesystem::path folder = folderOf(destination_);
    // Long names are cut so that the temporary name stays within the 255 bytes a name may have.
    std::string stem = ".";
    stem += destination_.filename().string().substr(0, maxStemBytes);
    stem += ".tmp-";
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
      std::filesystem::path candidate = folder / (stem + randomSuffix());
      // O_EXCL makes the call fail if the name is taken, so another writer's file is never opened;
      // only that failure is worth a new name. The umask narrows 0666.
      int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor >= 0) {
        descriptor_ = descriptor;
        path_ = candidate;
        return {};
      }
      if (errno != EEXIST) return unexpected(systemError(destination_, "creating a temporary file", errno));
    }
    return unexpected(systemError(destination_, "creating a temporary file", EEXIST));
  }

  Expected<void> write(std::span<const std::uint8_t> bytes) {
    if (descriptor_ < 0) fatalError("an atomic file was written after its commit");
    while (!bytes.empty()) {
      ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return unexpected(systemError(destination_, "write", errno));
      }
      // write may take only a part: if it accepts 4 of 10 bytes, the next round offers the
      // remaining 6.
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
  }

  Expected<void> commit() {
    if (descriptor_ < 0) fatalError("an atomic file was committed twice");
    if (Expected<void> kept = keepPermissionsOf(destination_); !kept) return kept;
    // The data must reach the disk before the rename, or a crash could leave the destination's
    // name on an incomplete file.
    if (fileSyncEnabled() && ::fsync(descriptor_) != 0) return unexpected(systemError(destination_, "fsync", errno));
    int descriptor = descriptor_;
    // Cleared before close, since the descriptor must not be closed again by the destructor even
    // when close reports an error.
    descriptor_ = -1;
    if (::close(descriptor) != 0) return unexpected(systemError(destination_, "close", errno));
    if (::rename(path_.c_str(), destination_.c_str()) != 0) return unexpected(systemError(destination_, "rename", errno));
    // From here the file belongs to the destination; an empty path keeps the destructor from
    // unlinking. After a failed rename the path stays set, and the temporary file is removed.
    path_.clear();
    if (fileSyncEnabled()) syncFolder();
    return {};
  }

  // A hard link fails with EEXIST instead of replacing; the temporary name is dropped once linked.
  Expected<bool> commitWithoutReplacing(const std::filesystem::path& destination) {
    if (path_.empty()) fatalError("an atomic file was committed twice");
    // The folders are compared as written, without resolving links or "..". They must agree
    // because a hard link cannot cross file systems and because syncFolder syncs the folder of
    // destination_.
    if (folderOf(destination) != folderOf(destination_)) {
      return unexpected(Error::invalidArgument(fmt::format("cannot write \"{}\": it lies outside the folder of \"{}\"",
                                                           destination.string(), destination_.string())));
    }
    // Skipped when an earlier call found its name taken: the file is then already synced and
    // closed, and only the link is tried again.
    if (descriptor_ >= 0) {
      if (fileSyncEnabled() && ::fsync(descriptor_) != 0) return unexpected(systemError(destination, "fsync", errno));
      int descriptor = descriptor_;
      descriptor_ = -1;
      if (::close(descriptor) != 0) return unexpected(systemError(destination, "close", errno));
    }
    if (::link(path_.c_str(), destination.c_str()) != 0) {
      // The temporary file is kept on false, so the caller can try another name in the same
      // folder; write and commit are no longer possible, as the descriptor is closed.
      if (errno == EEXIST) return false;
      return unexpected(systemError(destination, "link", errno));
    }
    ::unlink(path_.c_str());
    path_.clear();
    if (fileSyncEnabled()) syncFolder();
    return true;
  }

private:
  Expected<void> keepPermissionsOf(const std::filesystem::path& original) {
    struct stat status {};
    if (::stat(original.c_str(), &status) != 0) return {};  // a new file keeps the umask's mode
    // The replacement is a new file of ours: it keeps who may read and write it, never the set-user
    // or set-group ID bit of what it replaces.
    const mode_t kept = status.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    // fchmod sets the mode exactly, without the umask that limited it at creation: an original
    // with 04755 gives 0755.
    if (::fchmod(descriptor_, kept) != 0) return unexpected(systemError(destination_, "chmod", errno));
    return {};
  }

  // Makes the rename itself durable; a folder that cannot be synced does not undo the write.
  void syncFolder() {
    int folder = ::open(folderOf(destination_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
  }

  std::filesystem::path destination_;
  // Empty when there is no temporary file to remove: before create succeeds and after a commit.
  std::filesystem::path path_;
  // Negative when nothing is open for writing, which write and commit take as a sign of misuse.
  int descriptor_ = -1;
};

Expected<AtomicFileWriter> AtomicFileWriter::open(const std::filesystem::path& destination) {
  // A path that ends in a slash, such as "a/b/", has no file name to replace.
  if (destination.empty() || !destination.has_filename()) {
    return unexpected(Error::invalidArgument(fmt::format("cannot write \"{}\": not a file path", destination.string())));
  }
  auto file = std::make_unique<TemporaryFile>(destination);
  if (Expected<void> created = file->create(); !created) return unexpected(created.error());
  return AtomicFileWriter(std::move(file));
}

// These members are defined here because unique_ptr needs the complete TemporaryFile to delete it.
// A writer that was moved from holds no file and must not be written or committed.
AtomicFileWriter::AtomicFileWriter(std::unique_ptr<TemporaryFile> file) : file_(std::move(file)) {}
AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&&) noexcept = default;
// Assigning over a writer destroys the file it held, which removes that temporary file if it was
// not committed.
AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&&) noexcept = default;
AtomicFileWriter::~AtomicFileWriter() = default;

Expected<void> AtomicFileWriter::write(std::span<const std::uint8_t> bytes) { return file_->write(bytes); }

Expected<void> AtomicFileWriter::write(std::string_view text) {
  return file_->write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Expected<void> AtomicFileWriter::commit() { return file_->commit(); }

Expected<bool> AtomicFileWriter::commitWithoutReplacing(const std::filesystem::path& destination) {
  return file_->commitWithoutReplacing(destination);
}

}  // namespace tessivane
