// AbandonedImportRemoval - the runs and folders of imports that never completed.
#include "stored/deletion/AbandonedImportRemoval.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "foundations/BatchDeletion.h"
#include "foundations/DataLibrary.h"
#include "foundations/DataStorageType.h"
#include "foundations/RunImportMark.h"
#include "platform/core/Log.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "platform/core/ResultIntent.h"
#include "stored/LogCategory.h"

namespace tessivane {
namespace fs = std::filesystem;
namespace {

using RunsByFolder = std::map<fs::path, std::vector<ManagedObjectID>>;

// Every run by the location of its data folder.
Expected<RunsByFolder> runsByFolder(ManagedObjectContext& context, const DataLibrary& library) {
  FetchRequest request{
      .entityName = std::string(Chromatogram::entityName),
      .resultType = FetchRequest::ResultType::dictionary,
      .propertiesToFetch = {PropertyToFetch::property(std::string(Chromatogram::Keys::dataFolderRelativePath)),
                            PropertyToFetch::evaluatedObjectID("run")}};
  Expected<std::vector<FetchedDictionary>> rows = unexpected(Error::internal("not run"));
  if (Expected<void> ran = context.performAndWait([&] { rows = context.executeFetchRequestForDictionaries(request); });
      !ran)
    return unexpected(ran.error());
  if (!rows) return unexpected(rows.error());
  RunsByFolder runs;
  for (const FetchedDictionary& row : *rows) {
    const ManagedObjectID* id = row.objectID("run");
    const FetchedValue* folder = row.value(Chromatogram::Keys::dataFolderRelativePath);
    const PropertyValue* value = folder != nullptr ? std::get_if<PropertyValue>(folder) : nullptr;
    const std::string* path = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    if (id == nullptr || path == nullptr) continue;
    if (Expected<fs::path> url = library.URLForRelativePath(*path)) runs[url->lexically_normal()].push_back(*id);
  }
  return runs;
}

// Deletes the runs with what hangs on them; answers how many went.
std::int64_t deleteRuns(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids,
                        std::vector<Error>& errors) {
  std::int64_t deleted = 0;
  Expected<void> ran = context.performAndWait([&] {
    for (const ManagedObjectID& id : ids) {
      auto* run = dynamic_cast<Chromatogram*>(context.existingObjectWithID(id).value_or(nullptr));
      if (run == nullptr) continue;
      BatchDeletionResult dependants = run->willBeDeleted(nullptr);
      if (!dependants.succeeded()) {
        errors.push_back(*dependants.error);
        continue;
      }
      if (Expected<void> marked = context.deleteObject(run); !marked) {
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

}  // namespace

AbandonedImportRemoval::Outcome AbandonedImportRemoval::removeLeftovers(ManagedObjectContext& context,
                                                                        const DataLibrary& library,
                                                                        UnnamedFolders unnamed) {
  Outcome outcome;
  const fs::path runFolders = library.URLForMassSpectrometryDataFolder() /
                              std::string(dataStorageTypeInfo(DataStorageType::chromatogram).parentFolder);
  std::error_code error;
  if (!fs::is_directory(runFolders, error)) return outcome;
  Expected<RunsByFolder> runs = runsByFolder(context, library);
  if (!runs) {
    outcome.errors.push_back(runs.error());
    return outcome;
  }
  const std::string extension = fmt::format(".{}", dataStorageTypeInfo(DataStorageType::chromatogram).extension);
  for (fs::directory_iterator entry(runFolders, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (!entry->is_directory(ignored) || entry->is_symlink(ignored) || entry->path().extension() != extension)
      continue;
    const fs::path folder = entry->path().lexically_normal();
    const auto named = runs->find(folder);
    if (std::optional<RunImportMark> mark = RunImportMark::takeOverAbandoned(folder)) {
      // Deleting a run removes its folder too; what is left goes after it.
      if (named != runs->end()) outcome.removedRuns += deleteRuns(context, named->second, outcome.errors);
      if (!fs::exists(folder, ignored) || removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
    } else if (unnamed == UnnamedFolders::remove && named == runs->end() &&
               RunImportMark::stateOf(folder) == RunImportMark::State::none) {
      if (removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
    }
  }
  if (error)
    outcome.errors.push_back(Error::io(fmt::format("{}: cannot be listed: {}", runFolders.string(), error.message())));
  if (outcome.removedRuns > 0 || outcome.removedFolders > 0)
    logInfo(storedLogCategory, fmt::format("{} runs and {} data folders of imports that never completed removed",
                                           outcome.removedRuns, outcome.removedFolders));
  return outcome;
}

}  // namespace tessivane
