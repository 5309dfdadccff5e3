// SpectrumDataFileRemoval - confined removal of data points files and their emptied folders.
#include "stored/spectra/SpectrumDataFileRemoval.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "foundations/DataLibrary.h"
#include "platform/core/Log.h"
#include "stored/LogCategory.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Removal works outwards: the file first, then its folder, then the parent of a derived folder,
// with liesBelow guarding each of these steps. A file that is already gone does not stop the
// folder cleanup, but a refused path or one naming a directory ends the call before any folder is
// touched.
bool liesBelow(const fs::path& location, const fs::path& folder) {
  // Only path text is compared, without reading the disk. Against /lib/data, /lib/data/a/f gives
  // a/f and passes, /lib/x gives ../x and fails, and the folder itself gives "." and fails.
  const fs::path relative = location.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

bool isHidden(const fs::path& entry) {
  return entry.filename().string().starts_with('.');
}

// Removes folder when it holds hidden plain files at most (those go with it).
void removeFolderWhenEmpty(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> hiddenFiles;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    // is_regular_file follows links, so links need their own test; a hidden folder or link also
    // keeps the folder.
    if (!isHidden(entry->path()) || !entry->is_regular_file(error) || entry->is_symlink(error)) return;
    // Deletion waits until the listing is complete, so a visible entry found late leaves the
    // hidden files in place.
    hiddenFiles.push_back(entry->path());
  }
  // A failed listing also ends the loop, and then the folder's contents are not fully known.
  if (error) return;
  for (const fs::path& file : hiddenFiles) fs::remove(file, error);
  fs::remove(folder, error);
}

}  // namespace

void removeSpectrumDataFile(const DataLibrary& library, std::string_view relativePath, bool keepFolder) {
  Expected<fs::path> file = library.URLForRelativePath(relativePath);
  if (!file) {
    logWarning(storedLogCategory, fmt::format("Not removing a spectrum's data file: {}", file.error().message()));
    return;
  }
  const fs::path dataFolder = library.URLForMassSpectrometryDataFolder();
  if (!liesBelow(*file, dataFolder)) {
    logWarning(storedLogCategory, fmt::format("Not removing \"{}\": a spectrum's data file lies in \"{}\"",
                                              file->string(), dataFolder.string()));
    return;
  }
  std::error_code error;
  // Looks at a link itself rather than its target, so the link is what gets removed.
  const fs::file_status status = fs::symlink_status(*file, error);
  if (fs::is_regular_file(status) || fs::is_symlink(status)) {
    if (!fs::remove(*file, error) && error)
      logWarning(storedLogCategory, fmt::format("Cannot remove \"{}\": {}", file->string(), error.message()));
    StoredPointsCache::filesChanged();
  } else if (fs::exists(status)) {
    logWarning(storedLogCategory, fmt::format("Not removing \"{}\": it is not a file", file->string()));
    return;
  }
  if (keepFolder) return;
  const fs::path folder = file->parent_path();
  if (!liesBelow(folder, dataFolder)) return;
  removeFolderWhenEmpty(folder);
  // A derived folder that could not be removed is a visible entry in its parent, which therefore
  // stays too.
  if (folder.filename() == DataLibrary::derivedFolderName && liesBelow(folder.parent_path(), dataFolder))
    removeFolderWhenEmpty(folder.parent_path());
}

}  // namespace tessivane
