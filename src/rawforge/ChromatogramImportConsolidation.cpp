// ChromatogramImportCompletion - the consolidation of the precursor selections that parallel
// fragmentation writes once per fragment spectrum into one selection per isolation window.
#include <fmt/format.h>

#include <vector>

#include "foundations/BatchDeletion.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/ChromatogramImportCompletion.h"
#include "rawforge/ContextQueueWork.h"
#include "rawforge/FormatImportOperation.h"
#include "rawforge/LogCategory.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {
namespace {

// Walks a chromatogram's precursor selections in sorted order, gives the first of each run of
// equal ones the fragment spectra of the others, and deletes those others from the store. Both
// contexts are saved before the walk; a failure there is only logged. The merge is then saved in
// the operation context and in the service context, and its failures are recorded as errors of the
// import. The deletion comes last and depends on both of these saves, since a duplicate may go
// only once its spectra are stored with the selection that stays.
constexpr std::string_view precursorSelectionEntity = "PrecursorSelection";
constexpr std::string_view consolidationNotSaved = "Error in saving when consolidating precursors.";
constexpr std::string_view duplicatesNotDeleted = "Error when deleting redundant precursors.";

Error consolidationError(const Error& underlying, std::int64_t code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(rawforgeErrorDomain), code, std::string(message));
}

// One isolation window: the same m/z and offsets, compared exactly (a NaN never equals; a missing
// value reads as 0).
bool sameIsolationWindow(const PrecursorSelection& a, const PrecursorSelection& b) {
  return a.mz().value_or(0.0) == b.mz().value_or(0.0) &&
         a.selectionUpperOffset().value_or(0.0) == b.selectionUpperOffset().value_or(0.0) &&
         a.selectionLowerOffset().value_or(0.0) == b.selectionLowerOffset().value_or(0.0);
}

}  // namespace

void ChromatogramImportCompletion::consolidatePrecursorsForChromatogram() {
  send({{std::string(ProgressDictionary::info), "Consolidating precursors"}});
  if (Expected<void> saved = saveOnContextQueue(operationContext_); !saved)
    logError(rawforgeLogCategory, fmt::format("Error when saving the object context: {}", saved.error().description()));
  if (Expected<void> saved = saveOnContextQueue(serviceContext_); !saved)
    logError(rawforgeLogCategory,
             fmt::format("Error when saving the main object context: {}", saved.error().description()));

  // The duplicates, collected by ID as the walk meets them: exactly these are deleted, never a
  // selection whose file gives it some marking value, nor one of another chromatogram.
  std::vector<ManagedObjectID> duplicates;
  // Stays false when the chromatogram or its selections cannot be fetched, so those early exits
  // also rule out the deletion.
  bool saved = false;
  withChromatogram([&](Chromatogram& chromatogram) {
    FetchRequest request{.entityName = std::string(precursorSelectionEntity)};
    request.predicate = Predicate::keyPath(PrecursorSelection::Keys::chromatogram, PredicateOperator::equalTo, &chromatogram);
    // The walk compares each selection only with the first of the current group, so equal windows
    // must be neighbours. In the order A, B, A the second A would start a group of its own and
    // survive.
    request.sortDescriptors = {SortDescriptor{.key = std::string(PrecursorSelection::Keys::mz)},
                               SortDescriptor{.key = std::string(PrecursorSelection::Keys::selectionUpperOffset)},
                               SortDescriptor{.key = std::string(PrecursorSelection::Keys::selectionLowerOffset)}};
    request.returnsObjectsAsFaults = false;
    // The walk reads the fragment spectra of each duplicate; loading them with the fetch spares a
    // trip to the store for each one.
    request.relationshipKeyPathsForPrefetching = {std::string(PrecursorSelection::Keys::fragmentSpectra)};
    Expected<ObjectList> selections = operationContext_.executeFetchRequest(request);
    if (!selections) {
      record(consolidationError(selections.error(), consolidationNotSavedCode, consolidationNotSaved));
      return;
    }
    send({{std::string(ProgressDictionary::maximumIndicatorValue), static_cast<double>(selections->size())}});

    PrecursorSelection* current = nullptr;
    std::vector<FragmentSpectrum*> collected;
    // Hands the collected spectra to the group's first selection. It does nothing before the first
    // group, and a group without duplicates has nothing to insert.
    auto endGroup = [&] {
      if (current == nullptr) return;
      RelationshipSet spectra = current->mutableFragmentSpectra();
      for (FragmentSpectrum* spectrum : collected)
        if (Expected<void> added = spectra.insert(spectrum); !added) record(added.error());
      collected.clear();
    };
    std::size_t walked = 0;
    for (ManagedObject* object : *selections) {
      auto* selection = dynamic_cast<PrecursorSelection*>(object);
      if (selection == nullptr) continue;
      // With m/z 500.25, 500.25, 500.25, 612.5 and equal offsets, the first selection becomes
      // current, the next two give up their spectra and IDs, and the fourth closes the group and
      // becomes current.
      if (current != nullptr && sameIsolationWindow(*current, *selection)) {
        for (FragmentSpectrum* spectrum : selection->fragmentSpectra()) collected.push_back(spectrum);
        duplicates.push_back(selection->objectID());
      } else {
        endGroup();
        current = selection;
      }
      // Counts selections, not groups: 250 of them send two steps of 100, and the last 50 send
      // none.
      if (++walked % consolidationProgressStep == 0)
        send({{std::string(ProgressDictionary::incrementBy), static_cast<double>(consolidationProgressStep)}});
    }
    // No later selection closes the last group, so without this call its collected spectra would
    // be lost while its duplicates were still listed for deletion.
    endGroup();
    Expected<void> merged = operationContext_.save();
    if (!merged) record(consolidationError(merged.error(), consolidationNotSavedCode, consolidationNotSaved));
    saved = merged.has_value();
  });
  // Saving the operation context hands the merge only to its parent; this save takes it on to the
  // store.
  if (Expected<void> serviceSaved = saveOnContextQueue(serviceContext_); !serviceSaved) {
    record(consolidationError(serviceSaved.error(), consolidationNotSavedCode, consolidationNotSaved));
    saved = false;
  }
  // Duplicates whose fragment spectra did not reach the store with their group stay.
  if (!saved || duplicates.empty()) return;
  mustSucceed(operationContext_.performAndWait([&] {
    BatchDeletionResult deleted = batchDeleteObjectsWithIDs(operationContext_, std::move(duplicates));
    if (deleted.error) record(consolidationError(*deleted.error, duplicatesNotDeletedCode, duplicatesNotDeleted));
  }));
}

}  // namespace tessivane
