// ChosenFile - a file named in a request, checked against the disk.
#include "service/ChosenFile.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/core/PeerText.h"
#include "platform/io/FileReference.h"

namespace tessivane {

Expected<std::filesystem::path> ChosenFile::existing(const Value& reference) {
  Expected<FileReference> file = FileReference::fromValue(reference);
  if (!file) return unexpected(file.error());
  Expected<std::filesystem::path> path = file->resolve();
  if (!path) return unexpected(path.error());
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(*path, error);
  if (error)
    return unexpected(Error::notFound(fmt::format("{}: {}", quotedPeerText(path->string(), 256), error.message())));
  // The reference was checked on its own path; the path read from must be the same file.
  Expected<FileReference> now = FileReference::toFile(canonical);
  if (!now || now->device() != file->device() || now->inode() != file->inode())
    return unexpected(Error::notFound(
        fmt::format("{}: another file stands where the file was chosen", quotedPeerText(path->string(), 256))));
  return canonical;
}

Expected<std::filesystem::path> ChosenFile::regularFile(const Value& reference) {
  Expected<std::filesystem::path> path = existing(reference);
  if (!path) return path;
  std::error_code error;
  if (!std::filesystem::is_regular_file(*path, error))
    return unexpected(Error::invalidArgument(fmt::format("{}: not a file", quotedPeerText(path->string(), 256))));
  return path;
}

}  // namespace tessivane
