// EndedImportSettlement - the leftovers and the lost replies of ended imports, settled and told.
#include "tessivane/application/EndedImportSettlement.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <memory>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataLibraryChanged.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/application/LogCategory.h"
#include "tessivane/application/RemoteDeletionMerge.h"

namespace tessivane {
namespace {

// "the run "Run 1"", as a list of kept objects names it.
std::string keptObjectText(ManagedObject& object) {
  // The casts pick the wording by the object's dynamic type. A run or spectrum without a name
  // shows empty quotation marks, and an object of another type is still listed, as "an object".
  if (auto* run = dynamic_cast<Chromatogram*>(&object))
    return fmt::format("the run \"{}\"", run->chromatogramName().value_or(""));
  if (auto* result = dynamic_cast<DatabaseSearchResult*>(&object))
    return fmt::format("the search result \"{}\"", result->databaseSearchResultName());
  if (auto* spectrum = dynamic_cast<SpectrumSingle*>(&object))
    return fmt::format("the spectrum \"{}\"", spectrum->spectrumName().value_or(""));
  return "an object";
}

// Only a count of 1 takes the singular: 1 gives "1 run", 0 gives "0 runs" and 3 gives "3 runs".
std::string counted(std::int64_t count, std::string_view one, std::string_view several) {
  return fmt::format("{} {}", count, count == 1 ? one : several);
}

}  // namespace

AbandonedImportRemoval::Outcome EndedImportSettlement::settleLeftovers(const ProcessServices& services,
                                                                       AbandonedImportRemoval::UnnamedFolders unnamed,
                                                                       AbandonedImportRemoval::KeptImports kept) {
  // The removal works in a context of its own on the same store, because the main context belongs
  // to the main thread and this runs on a worker. What was removed or kept travels back in the
  // outcome as object IDs, which takeIn resolves in the main context.
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(services.delegate().persistentStoreCoordinator());
  AbandonedImportRemoval::Outcome outcome =
      AbandonedImportRemoval::removeLeftovers(context, *services.dataLibrary(), unnamed, kept);
  // Failures do not stop the settlement: each is logged here and also stays in the outcome, from
  // which takeIn copies it into the summary.
  for (const Error& error : outcome.errors) logWarning(applicationLogCategory, error.description());
  return outcome;
}

EndedImportSettlement::Summary EndedImportSettlement::takeIn(const ProcessServices& services,
                                                             const AbandonedImportRemoval::Outcome& outcome) {
  ManagedObjectContext& context = services.mainContext();
  // The removed objects leave the main context before the kept ones are looked up, so the lookups
  // below run against a context that already knows of the deletions.
  if (!outcome.removedObjects.empty()) {
    context.mergeChanges(ObjectIDChanges{.deleted = outcome.removedObjects});
    // Only removed runs trigger this notification; an outcome that removed nothing but spectra or
    // search results is merged without it.
    if (outcome.removedRuns > 0)
      NotificationCenter::defaultCenter().post(std::string(RemoteDeletionMerge::environmentalChangeNotification),
                                               services.dataLibrary());
  }
  Summary summary{.keptObjects = {},
                  .removedRuns = outcome.removedRuns,
                  .removedSpectra = outcome.removedSpectra,
                  .removedSearchResults = outcome.removedSearchResults,
                  .errors = outcome.errors};
  std::vector<ManagedObjectID> kept;
  for (const ManagedObjectID& id : outcome.keptObjects) {
    // A kept object may have gone since the worker listed it. An ID that no longer resolves is
    // left out of both the text and the announcement, so the two lists stay in step.
    Expected<ManagedObject*> object = context.existingObjectWithID(id);
    if (!object || *object == nullptr) continue;
    summary.keptObjects.push_back(keptObjectText(**object));
    kept.push_back(id);
  }
  // The announcement is skipped when no kept object was found, so listeners are not told of a
  // change without objects.
  if (!kept.empty()) enqueueDataLibraryChangedWhenIdle(services.dataLibrary(), kept);
  return summary;
}

// Joins the two halves: settleLeftovers runs as an operation on the default queue, then takeIn and
// tell run in a block posted to the main queue. The services are captured by value for both steps,
// but the main queue only by pointer, so it must outlive the operation.
void EndedImportSettlement::settleInBackground(const ProcessServices& services, MainQueue& mainQueue,
                                               AbandonedImportRemoval::KeptImports kept,
                                               std::function<void(const Summary&)> tell) {
  // settleLeftovers needs both a store and a data library. Without either there is nothing to
  // settle, and tell gets an empty summary directly, before this method returns.
  if (services.dataLibrary() == nullptr || !services.delegate().persistentStoreCoordinator()) {
    if (tell) tell(Summary{});
    return;
  }
  // Another service may be filling a folder it has just made: such folders stay.
  auto settle = std::make_shared<BlockOperation>([services, queue = &mainQueue, kept, tell = std::move(tell)] {
    // The outcome is held by a shared pointer so that the block on the main queue can still read
    // it after the worker's operation has finished.
    auto outcome = std::make_shared<AbandonedImportRemoval::Outcome>(
        settleLeftovers(services, AbandonedImportRemoval::UnnamedFolders::keep, kept));
    queue->post([services, outcome, tell] {
      const Summary summary = takeIn(services, *outcome);
      if (tell) tell(summary);
    });
  });
  if (Expected<void> added = services.defaultQueue().addOperation(settle); !added)
    logError(applicationLogCategory, "What an ended import left cannot be settled: " + added.error().description());
}

// Builds one line for each kind of result and joins them with line breaks. Kept objects come
// first, then removals, then failures, and a kind with nothing to tell adds no line.
std::string EndedImportSettlement::informativeText(const Summary& summary) {
  std::vector<std::string> lines;
  if (!summary.keptObjects.empty())
    lines.push_back(fmt::format("Imported completely before the import ended, and kept: {}.",
                                fmt::join(summary.keptObjects, ", ")));
  std::vector<std::string> removed;
  // Spectra are told together with the runs when runs were removed, and on their own only when
  // none was. With 1 run, 240 spectra and 2 search results the parts become "1 run with 240
  // spectra" and "2 search results", joined by "and"; with 0 runs and 5 spectra the part is just
  // "5 spectra".
  if (summary.removedRuns > 0)
    removed.push_back(fmt::format("{} with {}", counted(summary.removedRuns, "run", "runs"),
                                  counted(summary.removedSpectra, "spectrum", "spectra")));
  else if (summary.removedSpectra > 0)
    removed.push_back(counted(summary.removedSpectra, "spectrum", "spectra"));
  if (summary.removedSearchResults > 0)
    removed.push_back(counted(summary.removedSearchResults, "search result", "search results"));
  if (!removed.empty())
    lines.push_back(fmt::format("Removed, as the import had stored them only in part: {}.", fmt::join(removed, " and ")));
  // Only the first failure is spelled out, to keep the text short; settleLeftovers has logged them
  // all.
  if (!summary.errors.empty())
    lines.push_back(fmt::format("What could not be removed now goes at the next start: {}",
                                summary.errors.front().description()));
  // Keeps the text from being empty when nothing was kept, removed or failed.
  if (lines.empty()) lines.emplace_back("Nothing of an incomplete import was left in the store.");
  return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace tessivane
