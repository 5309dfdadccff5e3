// ChromatogramDataFolderRemoval - removes a chromatogram's data folder, which holds the data points
// files of its acquired and derived spectra, with everything in it.
#include "stored/runs/ChromatogramDataFolderRemoval.h"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "foundations/BatchDeletion.h"
#include "foundations/DataLibrary.h"
#include "foundations/DataStorageType.h"
#include "platform/core/Log.h"
#include "stored/LogCategory.h"
#include "stored/datafiles/DataFolderTrash.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Guards the recursive removal: the folder must lie directly in the library's folder for
// chromatograms and carry their extension. The parent folder itself, or anything nested deeper, is
// refused. The test compares paths only and does not touch the disk.
bool isChromatogramFolderLocation(const DataLibrary& library, const fs::path& folder) {
  constexpr DataStorageTypeInfo info = dataStorageTypeInfo(DataStorageType::chromatogram);
  // Normalised like the folder it is compared with, since path equality goes by spelling and a
  // leftover dot component would make equal places differ.
  const fs::path parent = (library.URLForMassSpectrometryDataFolder() / info.parentFolder).lexically_normal();
  // Appended rather than written "." + std::string(...): GCC 12 at -O2 and above reports that
  // concatenation as an overlapping copy (-Wrestrict), a known false positive.
  std::string extension = ".";
  extension += info.extension;
  return folder.parent_path() == parent && folder.extension() == extension && folder.stem() != "";
}

// The folder at relativePath, confined as the header says; none when it is already gone.
Expected<std::optional<fs::path>> existingChromatogramFolder(const DataLibrary& library,
                                                             std::string_view relativePath) {
  Expected<fs::path> location = library.URLForRelativePath(relativePath);
  if (!location) return unexpected(location.error());
  // Resolves ".." components before the location test, so a path that climbs out of the
  // chromatogram folder is judged by where it ends up.
  const fs::path folder = location->lexically_normal();
  if (!isChromatogramFolderLocation(library, folder))
    return unexpected(Error::invalidArgument(
        fmt::format("\"{}\" is not a chromatogram data folder of the data library; nothing was removed", relativePath)));
  std::error_code error;
  // Does not follow links: a symbolic link at this place is seen as a link and refused below as
  // not being a folder, even when it points to one.
  const fs::file_status status = fs::symlink_status(folder, error);
  // Comes before the error test because a missing path may set the error code too, and a folder
  // already gone counts as success.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) return unexpected(Error::io(fmt::format("\"{}\": {}", folder.string(), error.message())));
  if (status.type() != fs::file_type::directory)
    return unexpected(Error::invalidArgument(
        fmt::format("\"{}\" is not a folder; nothing was removed", folder.string())));
  return folder;
}

Expected<void> removeFolder(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  // Announced before the error is looked at, because a removal that fails midway may already have
  // deleted some of the files.
  StoredPointsCache::filesChanged();
  if (error) return unexpected(Error::io(fmt::format("\"{}\" could not be removed: {}", folder.string(), error.message())));
  return {};
}

}  // namespace

Expected<void> removeChromatogramDataFolder(const DataLibrary& library, std::string_view relativePath) {
  Expected<std::optional<fs::path>> folder = existingChromatogramFolder(library, relativePath);
  if (!folder) return unexpected(folder.error());
  // Nothing left to remove is a success, so the call can be repeated.
  if (!*folder) return {};
  return removeFolder(**folder);
}

Expected<void> discardChromatogramDataFolder(const DataLibrary& library, std::string_view relativePath) {
  Expected<std::optional<fs::path>> folder = existingChromatogramFolder(library, relativePath);
  if (!folder) return unexpected(folder.error());
  if (!*folder) return {};
  // When the folder cannot go to the trash it is deleted in place. The failure is only logged, and
  // the caller sees an error only if that deletion fails as well.
  if (Expected<void> discarded = DataFolderTrash::discard(library, **folder); !discarded) {
    logWarning(storedLogCategory, discarded.error().description() + "; it is removed where it is");
    return removeFolder(**folder);
  }
  // Needed here because this path does not pass through removeFolder, which tells the cache
  // itself.
  StoredPointsCache::filesChanged();
  return {};
}

}  // namespace tessivane
