// AbandonedImportRemoval - the runs and folders of imports that never completed.
#include "stored/deletion/AbandonedImportRemoval.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "foundations/BatchDeletion.h"
#include "foundations/DataLibrary.h"
#include "foundations/DataStorageType.h"
#include "foundations/RunImportMark.h"
#include "platform/core/Log.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataFolderTrash.h"
#include "platform/core/ResultIntent.h"
#include "stored/LogCategory.h"

namespace tessivane {
namespace fs = std::filesystem;
namespace {

using RunsByFolder = std::map<fs::path, std::vector<ManagedObjectID>>;

struct StoredPath {
  fs::path location;  // in the library, normalised
  ManagedObjectID id;
};

// The objects of exactly entity with the library location of the path each holds in key.
Expected<std::vector<StoredPath>> storedPaths(ManagedObjectContext& context, const DataLibrary& library,
                                              std::string_view entity, std::string_view key) {
  FetchRequest request{.entityName = std::string(entity),
                       .includesSubentities = false,
                       .resultType = FetchRequest::ResultType::dictionary,
                       .propertiesToFetch = {PropertyToFetch::property(std::string(key)),
                                             PropertyToFetch::evaluatedObjectID("object")}};
  Expected<std::vector<FetchedDictionary>> rows = unexpected(Error::internal("not run"));
  if (Expected<void> ran = context.performAndWait([&] { rows = context.executeFetchRequestForDictionaries(request); });
      !ran)
    return unexpected(ran.error());
  if (!rows) return unexpected(rows.error());
  std::vector<StoredPath> paths;
  for (const FetchedDictionary& row : *rows) {
    const ManagedObjectID* id = row.objectID("object");
    const FetchedValue* fetched = row.value(key);
    const PropertyValue* value = fetched != nullptr ? std::get_if<PropertyValue>(fetched) : nullptr;
    const std::string* path = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    if (id == nullptr || path == nullptr) continue;
    if (Expected<fs::path> url = library.URLForRelativePath(*path)) paths.push_back({url->lexically_normal(), *id});
  }
  return paths;
}

// Every run by the location of its data folder.
Expected<RunsByFolder> runsByFolder(ManagedObjectContext& context, const DataLibrary& library) {
  Expected<std::vector<StoredPath>> paths =
      storedPaths(context, library, Chromatogram::entityName, Chromatogram::Keys::dataFolderRelativePath);
  if (!paths) return unexpected(paths.error());
  RunsByFolder runs;
  for (const StoredPath& path : *paths) runs[path.location].push_back(path.id);
  return runs;
}

// Deletes the objects in one save, a run with what hangs on it; answers how many went.
std::int64_t deleteObjects(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids,
                           std::vector<Error>& errors) {
  std::int64_t deleted = 0;
  Expected<void> ran = context.performAndWait([&] {
    for (const ManagedObjectID& id : ids) {
      Expected<ManagedObject*> object = context.existingObjectWithID(id);
      if (!object) continue;
      if (auto* run = dynamic_cast<Chromatogram*>(*object)) {
        BatchDeletionResult dependants = run->willBeDeleted(nullptr);
        if (!dependants.succeeded()) {
          errors.push_back(*dependants.error);
          continue;
        }
      }
      if (Expected<void> marked = context.deleteObject(*object); !marked) {
        errors.push_back(marked.error());
        continue;
      }
      ++deleted;
    }
    if (Expected<void> saved = context.save(); !saved) {
      errors.push_back(saved.error());
      deleted = 0;
    }
    context.reset();
  });
  if (!ran) {
    errors.push_back(ran.error());
    return 0;
  }
  return deleted;
}

bool removeFolder(const fs::path& folder, std::vector<Error>& errors) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (!error) return true;
  errors.push_back(Error::io(fmt::format("{}: the folder of an import that never completed cannot be removed: {}",
                                         folder.string(), error.message())));
  return false;
}

// Calls visit with each data folder of type in the library (no link).
template <typename Visit>
void forEachDataFolder(const DataLibrary& library, DataStorageType type, std::vector<Error>& errors, Visit visit) {
  const DataStorageTypeInfo info = dataStorageTypeInfo(type);
  const fs::path parent = library.URLForMassSpectrometryDataFolder() / std::string(info.parentFolder);
  std::error_code error;
  if (!fs::is_directory(parent, error)) return;
  const std::string extension = fmt::format(".{}", info.extension);
  for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (!entry->is_directory(ignored) || entry->is_symlink(ignored) || entry->path().extension() != extension)
      continue;
    visit(entry->path().lexically_normal());
  }
  if (error) errors.push_back(Error::io(fmt::format("{}: cannot be listed: {}", parent.string(), error.message())));
}

void removeRunLeftovers(ManagedObjectContext& context, const DataLibrary& library,
                        AbandonedImportRemoval::UnnamedFolders unnamed, AbandonedImportRemoval::Outcome& outcome) {
  std::error_code error;
  const fs::path runFolders = library.URLForMassSpectrometryDataFolder() /
                              std::string(dataStorageTypeInfo(DataStorageType::chromatogram).parentFolder);
  if (!fs::is_directory(runFolders, error)) return;
  Expected<RunsByFolder> runs = runsByFolder(context, library);
  if (!runs) {
    outcome.errors.push_back(runs.error());
    return;
  }
  forEachDataFolder(library, DataStorageType::chromatogram, outcome.errors, [&](const fs::path& folder) {
    std::error_code ignored;
    const auto named = runs->find(folder);
    if (std::optional<RunImportMark> mark = RunImportMark::takeOverAbandoned(folder)) {
      // Deleting a run removes its folder too; what is left goes after it.
      if (named != runs->end()) outcome.removedRuns += deleteObjects(context, named->second, outcome.errors);
      if (!fs::exists(folder, ignored) || removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
    } else if (unnamed == AbandonedImportRemoval::UnnamedFolders::remove && named == runs->end() &&
               RunImportMark::stateOf(folder) == RunImportMark::State::none) {
      if (removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
    }
  });
}

// The text spectra whose data file lies in one of folders.
Expected<std::vector<ManagedObjectID>> spectraIn(ManagedObjectContext& context, const DataLibrary& library,
                                                 const std::vector<fs::path>& folders) {
  Expected<std::vector<StoredPath>> paths =
      storedPaths(context, library, SpectrumSingle::entityName, SpectrumSingle::Keys::dataFileRelativePath);
  if (!paths) return unexpected(paths.error());
  std::vector<ManagedObjectID> spectra;
  for (const StoredPath& path : *paths)
    if (std::find(folders.begin(), folders.end(), path.location.parent_path()) != folders.end())
      spectra.push_back(path.id);
  return spectra;
}

// A text spectrum's folder marked by an import that never completed goes with the spectrum, if it
// was saved.
void removeSpectrumLeftovers(ManagedObjectContext& context, const DataLibrary& library,
                             AbandonedImportRemoval::Outcome& outcome) {
  std::vector<fs::path> folders;
  std::vector<RunImportMark> marks;  // held until the folders are gone
  forEachDataFolder(library, DataStorageType::spectrum, outcome.errors, [&](const fs::path& folder) {
    if (std::optional<RunImportMark> mark = RunImportMark::takeOverAbandoned(folder)) {
      folders.push_back(folder);
      marks.push_back(std::move(*mark));
    }
  });
  if (folders.empty()) return;
  Expected<std::vector<ManagedObjectID>> spectra = spectraIn(context, library, folders);
  if (!spectra) {
    outcome.errors.push_back(spectra.error());
    return;
  }
  const std::size_t errorsBefore = outcome.errors.size();
  outcome.removedSpectra += deleteObjects(context, *spectra, outcome.errors);
  if (outcome.errors.size() > errorsBefore) return;  // the folders stay with their spectra
  for (const fs::path& folder : folders)
    if (removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
}

}  // namespace

AbandonedImportRemoval::Outcome AbandonedImportRemoval::removeLeftovers(ManagedObjectContext& context,
                                                                        const DataLibrary& library,
                                                                        UnnamedFolders unnamed) {
  Outcome outcome;
  DataFolderTrash::emptyLeftovers(library);
  removeRunLeftovers(context, library, unnamed, outcome);
  removeSpectrumLeftovers(context, library, outcome);
  if (outcome.removedRuns > 0 || outcome.removedSpectra > 0 || outcome.removedFolders > 0)
    logInfo(storedLogCategory,
            fmt::format("{} runs, {} spectra and {} data folders of imports that never completed removed",
                        outcome.removedRuns, outcome.removedSpectra, outcome.removedFolders));
  return outcome;
}

}  // namespace tessivane
