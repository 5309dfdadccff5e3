// AbandonedImportRemoval - the runs, spectra, search results and folders of imports that ended
// unheard of.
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
#include "foundations/ImportMark.h"
#include "foundations/SearchResultImportMark.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/LogCategory.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataFolderTrash.h"
#include "stored/deletion/StoredSearchResultRemoval.h"

namespace tessivane {
namespace fs = std::filesystem;
namespace {

using Outcome = AbandonedImportRemoval::Outcome;
using KeptImports = AbandonedImportRemoval::KeptImports;

// One fetched row reduced to plain values, so that it can be used off the context's queue and
// after the context is reset. Its location is compared with folders found on disk, which works
// only because both sides are normalised.
struct StoredPath {
  fs::path location;  // in the library, normalised
  ManagedObjectID id;
  std::optional<Uuid> idTag;
};

// The objects of exactly entity with the library location of the path each holds in key (and
// their idTag, where the entity has one).
Expected<std::vector<StoredPath>> storedPaths(ManagedObjectContext& context, const DataLibrary& library,
                                              std::string_view entity, std::string_view key, bool withIdTag) {
  // Asking for dictionaries of one path and the object ID reads the whole entity without handing
  // out managed objects, which would be bound to the context's queue.
  FetchRequest request{.entityName = std::string(entity),
                       .includesSubentities = false,
                       .resultType = FetchRequest::ResultType::dictionary,
                       .propertiesToFetch = {PropertyToFetch::property(std::string(key)),
                                             PropertyToFetch::evaluatedObjectID("object")}};
  if (withIdTag) request.propertiesToFetch.push_back(PropertyToFetch::property(std::string(Chromatogram::Keys::idTag)));
  // Starts as an error, so that a block that did not run cannot pass for an empty list of rows.
  Expected<std::vector<FetchedDictionary>> rows = unexpected(Error::internal("not run"));
  if (Expected<void> ran = context.performAndWait([&] { rows = context.executeFetchRequestForDictionaries(request); });
      !ran)
    return unexpected(ran.error());
  // Two failures are told apart: ran covers getting the block onto the queue, rows the fetch
  // inside it.
  if (!rows) return unexpected(rows.error());
  // Answers a pointer into the row, null when the name is absent or holds something other than a
  // property value; it is good only while rows lives.
  auto propertyOf = [](const FetchedDictionary& row, std::string_view name) -> const PropertyValue* {
    const FetchedValue* fetched = row.value(name);
    return fetched != nullptr ? std::get_if<PropertyValue>(fetched) : nullptr;
  };
  std::vector<StoredPath> paths;
  for (const FetchedDictionary& row : *rows) {
    const ManagedObjectID* id = row.objectID("object");
    const PropertyValue* value = propertyOf(row, key);
    const std::string* path = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    // A row without an ID or a text path names no location and is left out without an error. A
    // missing idTag does not drop the row, it only leaves the tag empty.
    if (id == nullptr || path == nullptr) continue;
    const PropertyValue* tag = withIdTag ? propertyOf(row, Chromatogram::Keys::idTag) : nullptr;
    const Uuid* idTag = tag != nullptr ? std::get_if<Uuid>(tag) : nullptr;
    if (Expected<fs::path> url = library.URLForRelativePath(*path))
      paths.push_back({url->lexically_normal(), *id, idTag != nullptr ? std::optional<Uuid>(*idTag) : std::nullopt});
  }
  return paths;
}

// Every run by the location of its data folder.
Expected<std::map<fs::path, std::vector<StoredPath>>> runsByFolder(ManagedObjectContext& context,
                                                                   const DataLibrary& library) {
  Expected<std::vector<StoredPath>> paths =
      storedPaths(context, library, Chromatogram::entityName, Chromatogram::Keys::dataFolderRelativePath, true);
  if (!paths) return unexpected(paths.error());
  std::map<fs::path, std::vector<StoredPath>> runs;
  // Several runs may name one folder, hence a list for each location. The key is copied from
  // path.location before push_back moves the path away.
  for (StoredPath& path : *paths) runs[path.location].push_back(std::move(path));
  return runs;
}

// The spectra of run, its own and its fragment spectra, as the store counts them; on the queue.
std::int64_t spectraOfRun(ManagedObjectContext& context, Chromatogram& run) {
  FetchRequest request{.entityName = std::string(SpectrumSingle::entityName), .resultType = FetchRequest::ResultType::count};
  // A spectrum that meets both conditions is counted once, as this is one request with an or, not
  // the sum of two counts.
  request.predicate = Predicate::orPredicate(
      {Predicate::keyPath(SpectrumSingle::Keys::chromatogramNative, PredicateOperator::equalTo, &run),
       Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, &run)});
  // A count that fails is taken as 0. The number only feeds the report, so it does not hold up the
  // deletion.
  return static_cast<std::int64_t>(context.countForFetchRequest(request).value_or(0));
}

// Deletes the objects in one save, a run with what hangs on it; answers how many went and, through
// spectra, how many spectra went with the runs.
std::int64_t deleteObjects(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids, Outcome& outcome,
                           std::int64_t* spectra = nullptr) {
  std::int64_t deleted = 0;
  // Kept apart from the caller's total until the save has succeeded.
  std::int64_t runSpectra = 0;
  std::vector<ManagedObjectID> gone;
  Expected<void> ran = context.performAndWait([&] {
    for (const ManagedObjectID& id : ids) {
      Expected<ManagedObject*> object = context.existingObjectWithID(id);
      // An ID whose object cannot be had is passed over, neither counted nor reported as an error.
      if (!object) continue;
      if (auto* run = dynamic_cast<Chromatogram*>(*object)) {
        // Counted before willBeDeleted, which deals with what hangs on the run; afterwards the
        // spectra may no longer be there to count.
        const std::int64_t held = spectraOfRun(context, *run);
        BatchDeletionResult dependants = run->willBeDeleted(nullptr);
        if (!dependants.succeeded()) {
          outcome.errors.push_back(*dependants.error);
          // The run is not marked for deletion when its dependants could not be dealt with, but
          // the remaining IDs are still tried. Of three runs with one failing here, two go on to
          // the save and one error is reported.
          continue;
        }
        runSpectra += held;
      }
      if (Expected<void> marked = context.deleteObject(*object); !marked) {
        outcome.errors.push_back(marked.error());
        continue;
      }
      gone.push_back(id);
      ++deleted;
    }
    // The one save decides for all the objects marked above: if it fails, none counts as deleted
    // and gone is emptied, so a batch of two marked runs answers 0, not 2.
    if (Expected<void> saved = context.save(); !saved) {
      outcome.errors.push_back(saved.error());
      deleted = 0;
      gone.clear();
    }
    // Drops the deletions still pending after a failed save, so that the next folder's save on
    // this context does not carry them along. Object pointers taken in this block must not be used
    // after it.
    context.reset();
  });
  if (!ran) {
    outcome.errors.push_back(ran.error());
    return 0;
  }
  // With nothing deleted the spectra counted on the way are not reported either.
  if (spectra != nullptr && deleted > 0) *spectra += runSpectra;
  outcome.removedObjects.insert(outcome.removedObjects.end(), gone.begin(), gone.end());
  return deleted;
}

// A folder that is already gone answers true, because remove_all reports no error for a missing
// path. On failure part of the contents may be gone already.
bool removeFolder(const fs::path& folder, std::vector<Error>& errors) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (!error) return true;
  errors.push_back(Error::io(fmt::format("{}: the folder of an import that never completed cannot be removed: {}",
                                         folder.string(), error.message())));
  return false;
}

// A complete import's mark, taken over: settled when kept says so (its object answered as kept),
// else let go for the application to settle once it has announced the object.
void settleComplete(ImportMark& mark, const ManagedObjectID& object, KeptImports kept, Outcome& outcome) {
  // With ofProcess(412), a mark whose record names process 412 is settled here and one naming 500
  // is not; with none() no mark gets past this line.
  if (!kept.settles(mark.record().process)) return;
  // The mark goes first and the object is answered only if that worked. Otherwise the mark would
  // be found again next time and the same import told to the user twice.
  if (Expected<void> removed = mark.remove(); !removed) {
    outcome.errors.push_back(removed.error());
    return;
  }
  outcome.keptObjects.push_back(object);
}

// Calls visit with each data folder of type in the library (no link).
template <typename Visit>
void forEachDataFolder(const DataLibrary& library, DataStorageType type, std::vector<Error>& errors, Visit visit) {
  const DataStorageTypeInfo info = dataStorageTypeInfo(type);
  const fs::path parent = library.URLForMassSpectrometryDataFolder() / std::string(info.parentFolder);
  std::error_code error;
  // A library that has no folder for this type yet is no error; there is just nothing to visit.
  if (!fs::is_directory(parent, error)) return;
  // path::extension() includes the dot while the type's extension is given without it, so "abc" is
  // compared as ".abc".
  const std::string extension = fmt::format(".{}", info.extension);
  // The error_code forms keep a listing failure from throwing. Such a failure ends the loop and is
  // reported below, after the folders found so far have been visited.
  for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    // is_directory follows links, so the separate is_symlink test is what keeps a link to a folder
    // out. Failures on a single entry go to ignored, so they do not end the listing.
    if (!entry->is_directory(ignored) || entry->is_symlink(ignored) || entry->path().extension() != extension)
      continue;
    // Normalised like StoredPath's location, since visitors look the folder up by exact path;
    // another spelling of it would look like a folder that no run names.
    visit(entry->path().lexically_normal());
  }
  if (error) errors.push_back(Error::io(fmt::format("{}: cannot be listed: {}", parent.string(), error.message())));
}

// Reads the runs once, then decides folder by folder. A left mark with a witnessing run means a
// complete import; a left mark without one means the folder goes, with the runs that name it. A
// folder without a mark goes only if the caller asked for that and no run names it.
void removeRunLeftovers(ManagedObjectContext& context, const DataLibrary& library,
                        AbandonedImportRemoval::UnnamedFolders unnamed, KeptImports kept, Outcome& outcome) {
  std::error_code error;
  const fs::path runFolders = library.URLForMassSpectrometryDataFolder() /
                              std::string(dataStorageTypeInfo(DataStorageType::chromatogram).parentFolder);
  if (!fs::is_directory(runFolders, error)) return;
  Expected<std::map<fs::path, std::vector<StoredPath>>> runs = runsByFolder(context, library);
  // Without the list of runs each folder would seem to be named by none and could be removed, so
  // nothing is touched.
  if (!runs) {
    outcome.errors.push_back(runs.error());
    return;
  }
  forEachDataFolder(library, DataStorageType::chromatogram, outcome.errors, [&](const fs::path& folder) {
    std::error_code ignored;
    const auto named = runs->find(folder);
    if (std::optional<ImportMark> mark = ImportMark::takeOverLeft(ImportMark::inFolder(folder))) {
      if (named != runs->end()) {
        // The folder's path alone does not prove completion: the idTag of a run has to match the
        // mark. One matching run is enough to keep the folder and all the runs that name it.
        const auto witnessed = std::find_if(named->second.begin(), named->second.end(),
                                            [&](const StoredPath& run) { return mark->isWitnessedBy(run.idTag); });
        if (witnessed != named->second.end()) return settleComplete(*mark, witnessed->id, kept, outcome);
        std::vector<ManagedObjectID> ids;
        for (const StoredPath& run : named->second) ids.push_back(run.id);
        // Deleting a run removes its folder too; what is left goes after it.
        const std::size_t errorsBefore = outcome.errors.size();
        // All runs of the folder go in one save. Errors are compared by number before and after,
        // because the count returned does not tell a failed run from one that was already gone.
        outcome.removedRuns += deleteObjects(context, ids, outcome, &outcome.removedSpectra);
        if (outcome.errors.size() > errorsBefore) return;  // the folder keeps its mark for the next time
      }
      // A folder that went with its runs counts just like one removed here: two unwitnessed runs
      // sharing a folder give two removed runs and one removed folder.
      if (!fs::exists(folder, ignored) || removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
    } else if (unnamed == AbandonedImportRemoval::UnnamedFolders::remove && named == runs->end() &&
               ImportMark::stateOf(ImportMark::inFolder(folder)) == ImportMark::State::none) {
      // Reached only if no mark could be taken over, no run names the folder and its mark state is
      // none. A folder in another mark state is left alone, as its import may still be running.
      if (removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
    }
  });
}

// The text spectra whose data file lies in folder.
Expected<std::vector<ManagedObjectID>> spectraIn(ManagedObjectContext& context, const DataLibrary& library,
                                                 const fs::path& folder) {
  // The store is asked anew for each marked folder, after its mark was taken over; folders without
  // a left mark cost no fetch.
  Expected<std::vector<StoredPath>> paths =
      storedPaths(context, library, SpectrumSingle::entityName, SpectrumSingle::Keys::dataFileRelativePath, false);
  if (!paths) return unexpected(paths.error());
  std::vector<ManagedObjectID> spectra;
  // Only files directly in the folder match: for /lib/a the file /lib/a/x does, /lib/a/b/x does
  // not.
  for (const StoredPath& path : *paths)
    if (path.location.parent_path() == folder) spectra.push_back(path.id);
  return spectra;
}

// A text spectrum is saved at once: a marked folder that holds a stored spectrum belongs to a
// complete import; one that holds none is a leftover.
void removeSpectrumLeftovers(ManagedObjectContext& context, const DataLibrary& library, KeptImports kept,
                             Outcome& outcome) {
  forEachDataFolder(library, DataStorageType::spectrum, outcome.errors, [&](const fs::path& folder) {
    std::optional<ImportMark> mark = ImportMark::takeOverLeft(ImportMark::inFolder(folder));
    if (!mark) return;
    Expected<std::vector<ManagedObjectID>> spectra = spectraIn(context, library, folder);
    // A failed fetch must not be read as "no spectra", which would remove the folder of a complete
    // import. The folder stays for the next time.
    if (!spectra) return outcome.errors.push_back(spectra.error());
    // If several spectra lie in the folder, the first one fetched stands for the import in
    // keptObjects.
    if (!spectra->empty()) return settleComplete(*mark, spectra->front(), kept, outcome);
    if (removeFolder(folder, outcome.errors)) ++outcome.removedFolders;
  });
}

// The search result a mark names, with its idTag; none when it is not (or no longer) stored.
struct MarkedResult {
  ManagedObjectID id;
  std::optional<Uuid> idTag;
};
// Turns the URI in the mark's record into an object ID through the coordinator, then looks the
// object up on the context's queue. A mark without a URI, a URI the coordinator does not know and
// an object of another kind all answer none.
std::optional<MarkedResult> markedResult(ManagedObjectContext& context, const ImportMark& mark) {
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (coordinator == nullptr || !mark.record().objectURI) return std::nullopt;
  std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(*mark.record().objectURI);
  if (!id) return std::nullopt;
  std::optional<MarkedResult> found;
  mustSucceed(context.performAndWait([&] {
    Expected<ManagedObject*> object = context.existingObjectWithID(*id);
    if (auto* result = object ? dynamic_cast<DatabaseSearchResult*>(*object) : nullptr)
      found = MarkedResult{*id, result->idTag()};
    // The ID and idTag have been copied out by now; the result object itself must not be used
    // after this.
    context.reset();
  }));
  return found;
}

// Walks the mark files themselves, as a search result has no data folder here to hold its mark.
// Each left mark leads to its result, which is kept if its idTag bears the mark out and is
// otherwise removed before the mark.
void removeSearchResultLeftovers(ManagedObjectContext& context, const DataLibrary& library, KeptImports kept,
                                 Outcome& outcome) {
  Expected<fs::path> temporary = library.URLforTemporaryDataFolder();
  if (!temporary) return;
  const fs::path marks = *temporary / std::string(SearchResultImportMark::folderName);
  std::error_code error;
  // The folder of marks must be a real folder: is_directory would also accept a link to one, and
  // the marks removed would then lie elsewhere.
  if (!fs::is_directory(marks, error) || fs::is_symlink(marks, error)) return;
  for (fs::directory_iterator entry(marks, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (!entry->is_regular_file(ignored) || entry->is_symlink(ignored) ||
        entry->path().extension() != SearchResultImportMark::fileExtension)
      continue;
    std::optional<ImportMark> mark = ImportMark::takeOverLeft(entry->path());
    if (!mark) continue;
    const std::optional<MarkedResult> result = markedResult(context, *mark);
    // The result being stored is not enough; its idTag must match the mark for the import to count
    // as complete.
    if (result && mark->isWitnessedBy(result->idTag)) {
      settleComplete(*mark, result->id, kept, outcome);
      continue;
    }
    if (result) {
      // An error until the block has run, so that a removal that did not take place cannot be
      // mistaken for one that did.
      Expected<bool> removed = unexpected(Error::internal("not run"));
      mustSucceed(context.performAndWait([&] {
        removed = removeStoredSearchResult(context, result->id);
        context.reset();
      }));
      if (!removed) {
        outcome.errors.push_back(removed.error());
        continue;  // the mark stays for the next time
      }
      // An answer of false is no error: nothing is counted, but the mark still goes below.
      if (*removed) {
        ++outcome.removedSearchResults;
        outcome.removedObjects.push_back(result->id);
      }
    }
    // Comes after the result's removal, because the mark is what leads the next pass to the
    // result. It is reached when no stored result was found, or when its removal raised no error.
    if (Expected<void> gone = mark->remove(); !gone) outcome.errors.push_back(gone.error());
  }
  if (error) outcome.errors.push_back(Error::io(fmt::format("{}: cannot be listed: {}", marks.string(), error.message())));
}

// Where the mark of an announced object lies; none for an object that is never marked.
std::optional<fs::path> markOf(ManagedObject& object, const DataLibrary& library) {
  // Each kind of object leads to its mark differently: a run through its data folder, a text
  // spectrum through the folder its data file lies in, a search result through its object ID in
  // the temporary folder. A path that cannot be resolved ends in none.
  if (auto* run = dynamic_cast<Chromatogram*>(&object)) {
    Expected<fs::path> folder = library.URLForRelativePath(run->dataFolderRelativePath().value_or(std::string()));
    if (folder) return ImportMark::inFolder(*folder);
  } else if (auto* spectrum = dynamic_cast<SpectrumSingle*>(&object)) {
    Expected<fs::path> file = library.URLForRelativePath(spectrum->dataFileRelativePath().value_or(std::string()));
    if (file) return ImportMark::inFolder(file->parent_path());
  } else if (dynamic_cast<DatabaseSearchResult*>(&object) != nullptr) {
    Expected<fs::path> temporary = library.URLforTemporaryDataFolder();
    if (temporary)
      return SearchResultImportMark::fileOf(*temporary / std::string(SearchResultImportMark::folderName),
                                            object.objectID());
  }
  return std::nullopt;
}

}  // namespace

// The steps share one outcome and do not depend on each other's success: an error in one is
// collected there and the next still runs. The caller has to look at errors, as no failure is
// returned separately.
AbandonedImportRemoval::Outcome AbandonedImportRemoval::removeLeftovers(ManagedObjectContext& context,
                                                                        const DataLibrary& library,
                                                                        UnnamedFolders unnamed, KeptImports kept) {
  Outcome outcome;
  DataFolderTrash::emptyLeftovers(library);
  removeRunLeftovers(context, library, unnamed, kept, outcome);
  removeSpectrumLeftovers(context, library, kept, outcome);
  removeSearchResultLeftovers(context, library, kept, outcome);
  // Only removals are logged. A pass that just settled complete imports or met errors writes no
  // line here; both reach the caller through the outcome.
  if (outcome.removedAnything())
    logInfo(storedLogCategory,
            fmt::format("{} runs, {} spectra, {} search results and {} data folders of imports that never completed "
                        "removed",
                        outcome.removedRuns, outcome.removedSpectra, outcome.removedSearchResults,
                        outcome.removedFolders));
  return outcome;
}

// Removes the mark files directly, without taking them over first, and answers nothing: a mark
// that cannot be removed is only logged, and the remaining objects are still settled.
void AbandonedImportRemoval::settleAnnounced(std::span<ManagedObject* const> objects, const DataLibrary& library) {
  for (ManagedObject* object : objects) {
    if (object == nullptr) continue;
    const std::optional<fs::path> mark = markOf(*object, library);
    std::error_code error;
    // symlink_status does not follow links, so a link lying in the mark's place is left alone.
    // remove answers false without an error when the file has vanished since the check, and that
    // gives no warning.
    if (mark && fs::is_regular_file(fs::symlink_status(*mark, error)) && !fs::remove(*mark, error) && error)
      logWarning(storedLogCategory, fmt::format("{}: the mark of an announced import cannot be removed: {}",
                                                mark->string(), error.message()));
  }
}

}  // namespace tessivane
