// IncompatibleDataRemoval - old data moved aside into "incompatible", never deleted.
#include "foundations/IncompatibleDataRemoval.h"

#include <string>
#include <system_error>

#include <fmt/core.h>

#include "platform/store/StoreFile.h"

namespace tessivane {
namespace fs = std::filesystem;
namespace {

// Sets a store and its data folder aside by moving them into a newly made folder beside the store.
// moveAside gets that folder from makeFreeFolder, moves the store first and the data folder
// second, and on a failure undoes the earlier steps in reverse order. The folder's name comes from
// a counter: -1 gives the bare base name, 0 and up add a suffix.
std::string folderName(int counter) {
  if (counter < 0) return std::string(IncompatibleDataRemoval::folderBaseName);
  return fmt::format("{}_{}", IncompatibleDataRemoval::folderBaseName, counter);
}

// Only a clear not_found counts as free, so a path whose status cannot be read is taken too.
// symlink_status does not follow links, so a dangling link also keeps its name.
bool incompatibleNameIsTaken(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

}  // namespace

Expected<fs::path> IncompatibleDataRemoval::makeFreeFolder(const fs::path& parent) {
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) return unexpected(Error::io(fmt::format("{}: cannot be created: {}", parent.string(), error.message())));
  // Runs from -1 to 9999, so the last name tried ends in "_9999".
  for (int counter = -1; counter < maximumFolderCounter; ++counter) {
    fs::path candidate = parent / folderName(counter);
    if (incompatibleNameIsTaken(candidate)) continue;
    // create_directory answers false when another process made the folder first.
    if (fs::create_directory(candidate, error)) return candidate;
    if (error) {
      return unexpected(Error::io(fmt::format("{}: cannot be created: {}", candidate.string(), error.message())));
    }
  }
  return unexpected(Error::limitExceeded(
      fmt::format("{}: no free name for a folder \"{}\" is left", parent.string(), folderBaseName)));
}

Expected<fs::path> IncompatibleDataRemoval::moveAside(const fs::path& store, const fs::path& massSpectrometryDataFolder) {
  Expected<fs::path> folder = makeFreeFolder(store.parent_path());
  if (!folder) return folder;
  std::error_code ignored;
  const fs::path movedStore = *folder / store.filename();
  if (Expected<void> moved = StoreFile::move(store, movedStore); !moved) {
    // remove takes a folder only when it is empty, so anything still inside keeps it in place.
    fs::remove(*folder, ignored);
    return unexpected(moved.error());
  }
  if (incompatibleNameIsTaken(massSpectrometryDataFolder)) {
    std::error_code error;
    fs::rename(massSpectrometryDataFolder, *folder / massSpectrometryDataFolder.filename(), error);
    if (error) {
      std::string message = fmt::format("{}: cannot be moved into {}: {}", massSpectrometryDataFolder.string(),
                                        folder->string(), error.message());
      // When the store cannot go back either, the new folder stays, since it now holds the store,
      // and the error tells of both failures.
      if (Expected<void> back = StoreFile::move(movedStore, store); !back) {
        message += fmt::format("; and the store could not be put back: {}", back.error().message());
        return unexpected(Error::io(message));
      }
      fs::remove(*folder, ignored);
      return unexpected(Error::io(message));
    }
  }
  return folder;
}

}  // namespace tessivane
