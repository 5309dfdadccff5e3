// DataPointsFile - reads and writes the bytes of a spectrum's data points file.
#include "stored/datafiles/DataPointsFile.h"
#include "platform/io/FileDescriptor.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/io/AtomicFile.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane {
namespace {

// An absolute path alone is not enough: has_filename also turns away "/" and "/data/", which end
// without a file name, while "/data/a" passes.
Expected<void> requireAbsolute(const std::filesystem::path& file) {
  if (file.is_absolute() && file.has_filename()) return {};
  return unexpected(
      Error::invalidArgument(fmt::format("data points file \"{}\" is not an absolute file path", file.string())));
}

// The error_code overload reports failure as a value instead of throwing, and a folder that
// already exists counts as success.
Expected<void> createFolderOf(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (!error) return {};
  return unexpected(Error::io(
      fmt::format("cannot create the folder of data points file \"{}\": {}", file.string(), error.message())));
}

// code is the errno of the failed call, taken by value because formatting the message may change
// errno. ENOENT alone becomes notFound, so callers can tell a missing file from one that cannot be
// read.
Error readError(const std::filesystem::path& file, std::string_view step, int code) {
  std::string message =
      fmt::format("cannot read data points file \"{}\": {} failed: {}", file.string(), step, std::strerror(code));
  return code == ENOENT ? Error::notFound(std::move(message)) : Error::io(std::move(message));
}

// Fills bytes, which the caller has already sized, from the descriptor's current position. One
// read may return less than asked, so the loop goes on from done: for 12 bytes, a read of 8 is
// followed by a request for 4. Bytes appended to the file after it was sized are not read.
Expected<void> readExactly(const std::filesystem::path& file, int descriptor, Data& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
    // A signal that interrupts read before any byte arrived is no failure, so the same request is
    // made again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return unexpected(readError(file, "read", errno));
    // A count of 0 is the end of the file; leaving the loop here lets the size check below report
    // the shortfall instead of looping forever.
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  if (done == bytes.size()) return {};
  return unexpected(
      Error::io(fmt::format("cannot read data points file \"{}\": it shrank from {} to {} bytes while "
                            "being read",
                            file.string(), bytes.size(), done)));
}

}  // namespace

Expected<void> DataPointsFile::write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  if (Expected<void> absolute = requireAbsolute(file); !absolute) return absolute;
  if (bytes.empty()) {
    return unexpected(Error::invalidArgument(
        fmt::format("data points file \"{}\": no bytes to write; a file holds at least one point", file.string())));
  }
  // The first attempt assumes the folder exists, which spares the folder calls on most writes into
  // it. After a failure of any kind the folder is created and the write repeated once; if creating
  // it fails, that error replaces the first one.
  Expected<void> written = writeFileAtomically(file, bytes);
  if (!written) {
    Expected<void> folder = createFolderOf(file);
    written = folder ? writeFileAtomically(file, bytes) : folder;
  }
  StoredPointsCache::filesChanged();  // whatever lies at the path now, kept bytes of it are retired
  return written;
}

namespace {

// The size of the open file, checked to be a regular file of at most maximumSize bytes.
Expected<std::size_t> sizeOfOpened(const std::filesystem::path& file, int descriptor, std::uintmax_t maximumSize) {
  // The open descriptor is examined, not the path, so the size and type belong to the very file
  // that is read even if the path is replaced meanwhile.
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return unexpected(readError(file, "stat", errno));
  if (!S_ISREG(status.st_mode))
    return unexpected(Error::io(fmt::format("cannot read data points file \"{}\": not a regular file", file.string())));
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  // Checked before any buffer is sized from it; a file of exactly maximumSize bytes still passes.
  if (size > maximumSize) {
    return unexpected(
        Error::limitExceeded(fmt::format("data points file \"{}\" has {} bytes, more than the {} a spectrum may have",
                                         file.string(), size, maximumSize)));
  }
  return static_cast<std::size_t>(size);
}

// The bytes of the open file, read to its end as fstat sizes it.
Expected<Data> readOpened(const std::filesystem::path& file, const FileDescriptor& opened, std::uintmax_t maximumSize) {
  Expected<std::size_t> size = sizeOfOpened(file, opened.get(), maximumSize);
  if (!size) return unexpected(size.error());
  // An empty file gives empty bytes here without a single read, and no error.
  Data bytes(*size);
  if (Expected<void> read = readExactly(file, opened.get(), bytes); !read) return unexpected(read.error());
  return bytes;
}

// O_NOFOLLOW refuses a symbolic link only in the last component, and openat ignores the folder for
// an absolute name, so name must be one plain component.
FileDescriptor openInFolderNoFollow(int folderDescriptor, const std::string& name) {
  return FileDescriptor(::openat(folderDescriptor, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

// With O_NOFOLLOW a link as the name fails with ELOOP, which gets its own error code; every other
// code goes through readError, so a missing file is still notFound.
Error openInFolderError(const std::filesystem::path& file, int code) {
  if (code == ELOOP)
    return Error::unsupported(fmt::format("data points file \"{}\" is a symbolic link", file.string()));
  return readError(file, "open", code);
}

}  // namespace

Expected<Data> DataPointsFile::read(const std::filesystem::path& file, std::uintmax_t maximumSize) {
  if (Expected<void> absolute = requireAbsolute(file); !absolute) return unexpected(absolute.error());
  // Opened without O_NOFOLLOW, so a symbolic link at the path is followed here, unlike in
  // readInFolder.
  FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!opened.isOpen()) return unexpected(readError(file, "open", errno));
  return readOpened(file, opened, maximumSize);
}

Expected<Data> DataPointsFile::readInFolder(int folderDescriptor, const std::string& name,
                                            const std::filesystem::path& file, std::uintmax_t maximumSize) {
  FileDescriptor opened = openInFolderNoFollow(folderDescriptor, name);
  if (!opened.isOpen()) return unexpected(openInFolderError(file, errno));
  return readOpened(file, opened, maximumSize);
}

Expected<DataPointsFile::Opened> DataPointsFile::openInFolder(int folderDescriptor, const std::string& name,
                                                              const std::filesystem::path& file,
                                                              std::uintmax_t maximumSize) {
  FileDescriptor opened = openInFolderNoFollow(folderDescriptor, name);
  if (!opened.isOpen()) return unexpected(openInFolderError(file, errno));
  Expected<std::size_t> size = sizeOfOpened(file, opened.get(), maximumSize);
  if (!size) return unexpected(size.error());
  // The size is fixed at opening, and readFirstBytes measures every later piece against it.
  return Opened{std::move(opened), *size, file};
}

Expected<void> DataPointsFile::readFirstBytes(const Opened& opened, Data& bytes, std::size_t length) {
  length = std::min(length, opened.size);
  // Bytes already held are kept and taken to be the file's first ones, so only the rest is read:
  // with 256 held and 512 asked of a 1000-byte file, 256 are read from offset 256. A length below
  // what is held cuts bytes down and reads nothing.
  std::size_t done = std::min(bytes.size(), length);
  bytes.resize(length);
  while (done < length) {
    // pread takes its own offset and leaves the descriptor's position alone, so no call depends on
    // where an earlier one stopped.
    const ssize_t count =
        ::pread(opened.descriptor.get(), bytes.data() + done, length - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return unexpected(readError(opened.file, "read", errno));
    if (count == 0)
      return unexpected(Error::io(fmt::format("cannot read data points file \"{}\": it shrank from {} to {} bytes "
                                              "while being read",
                                              opened.file.string(), opened.size, done)));
    done += static_cast<std::size_t>(count);
  }
  return {};
}

}  // namespace tessivane
