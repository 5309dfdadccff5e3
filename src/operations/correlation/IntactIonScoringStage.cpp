// IntactIonScoringStage - stage 4 of the correlation: the intact ions scored and stored as
// precursor lists.
#include "operations/correlation/IntactIonScoringStage.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "numerics/Interpolation.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "operations/OperationContext.h"
#include "operations/correlation/CorrelationDiagnostics.h"
#include "operations/correlation/CorrelationSliceTask.h"
#include "operations/correlation/CorrelationSortOrder.h"
#include "operations/correlation/FragmentChromatogramCorrelationStage.h"
#include "operations/correlation/PrecursorListConsolidation.h"
#include "operations/correlation/PrecursorListGroupMaking.h"
#include "operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

using ScoringStage = IntactIonScoringStage;
using PrecursorLists = std::vector<CorrelatedPrecursorList>;

void addScoringError(FraChroCorrelationOperation& operation, std::int64_t code, std::string text) {
  operation.addError(Error(std::string(tessivaneErrorDomain), code, std::move(text)));
}

// What the stage reads of the chromatogram once, in its own context.
struct ScoredRun {
  std::optional<std::string> name;
  NoiseLevel noiseTable;
  std::int64_t widthPoints = 0;
  std::optional<double> mzTolerance;
};

ScoredRun readScoredRun(ManagedObjectContext& context, const ManagedObjectID& chromatogramID,
                        const FraChroCorrelationOperation::ChromatogramAxisParameters& axis) {
  ScoredRun read;
  performAndWaitUncancelled(context, [&] {
    Chromatogram* chromatogram = existingChromatogram(context, chromatogramID);
    if (chromatogram == nullptr) return;
    read.name = chromatogram->chromatogramName();
    read.noiseTable = ScoringStage::basePeakNoiseTable(basePeakChromatogramData(*chromatogram), axis);
    read.widthPoints = PrecursorListConsolidation::peakWidthPoints(*chromatogram, axis.deltaX);
    read.mzTolerance = PrecursorListConsolidation::combiningTolerance(chromatogram->spectrumModel().get());
    context.reset();
  });
  return read;
}

// Removes the group again and saves the chain; a failed save is 561.
void deleteGroupAndSave(FraChroCorrelationOperation& operation, ManagedObjectContext& context,
                        const ManagedObjectID& groupID) {
  performAndWaitUncancelled(context, [&] {
    if (PrecursorListGroup* group = existingPrecursorListGroup(context, groupID))
      if (Expected<void> deleted = context.deleteObject(group); !deleted)
        addScoringError(operation, ScoringStage::storeSaveCode,
                        std::string(ScoringStage::storeSaveText) + deleted.error().message());
    if (Expected<void> saved = saveContextChain(context); !saved)
      addScoringError(operation, ScoringStage::storeSaveCode,
                      std::string(ScoringStage::storeSaveText) + saved.error().message());
  });
}

// The lists go to the group in the store through a context of their own, written on this thread
// rather than handed through the main context, whose queue would be held for the whole write; the
// context and its ancestors then merge which objects changed. Nothing when there is no store or the
// group is not in it: the lists then go the way of the context.
std::optional<Expected<void>> saveListsStraightToStore(ManagedObjectContext& context, const ManagedObjectID& groupID,
                                                       const PrecursorLists& lists) {
  const std::unique_ptr<ManagedObjectContext> storeContext = newStoreOperationContext(context);
  if (!storeContext) return std::nullopt;
  bool stored = false;
  performAndWaitUncancelled(*storeContext, [&] {
    PrecursorListGroup* group = existingPrecursorListGroup(*storeContext, groupID);
    if (group == nullptr) return;
    ScoringStage::storePrecursorLists(*group, lists, *storeContext);
    stored = true;
  });
  if (!stored) return std::nullopt;
  return saveStraightToStore(*storeContext, context);
}

using ScoringSliceTask = CorrelationSliceTask<PrecursorLists>;

// The slices of the time points run on the default queue, waited for until every one has finished,
// and their lists concatenated in slice order.
PrecursorLists searchSlices(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& timePoints,
                            const NoiseLevel& noiseTable, const TimePointCandidateSearch& search) {
  const std::size_t length = ScoringStage::sliceLength(timePoints.size(), operation.services().threadCount());
  ProgressManager& progress = *operation.progressManager();
  std::vector<ScoringSliceTask> slices;
  for (std::size_t begin = 0; begin < timePoints.size(); begin += length) {
    const std::span<const CorrelationTimePoint> slice =
        std::span(timePoints).subspan(begin, std::min(length, timePoints.size() - begin));
    auto work = [&operation, slice, &noiseTable, &progress, &search]() -> std::optional<PrecursorLists> {
      return findPrecursorsAtTimePoints(operation, slice, &noiseTable, progress, search);
    };
    slices.push_back(ScoringSliceTask::start(operation.services().defaultQueue(), work));
  }
  for (bool allFinished = false; !allFinished;) {
    allFinished = true;
    for (const ScoringSliceTask& slice : slices)
      if (slice.queued && !slice.queued->isFinished()) {
        allFinished = false;
        mustSucceed(slice.queued->waitUntilFinished());
      }
  }
  PrecursorLists merged;
  for (ScoringSliceTask& slice : slices) {
    PrecursorLists found = slice.takeResults();
    merged.insert(merged.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return merged;
}

}  // namespace

IntactIonScoringStage::IntactIonScoringStage(SearchMaker searchMaker)
    : searchMaker_(searchMaker ? std::move(searchMaker) : SearchMaker(operationPrecursorSearch)) {}

std::string IntactIonScoringStage::scoringMessage(const std::optional<std::string>& chromatogramName) {
  return "Scoring intact ions in chromatogram\n\"" + chromatogramName.value_or("") + "\".";
}

std::size_t IntactIonScoringStage::sliceLength(std::size_t numberOfTimePoints, std::int64_t threads) {
  return FragmentChromatogramCorrelationStage::sliceLength(numberOfTimePoints, threads);
}

NoiseLevel IntactIonScoringStage::basePeakNoiseTable(
    std::span<const XYPoint> basePeakData, const FraChroCorrelationOperation::ChromatogramAxisParameters& axis) {
  const std::vector<XYPoint> resampled =
      interpolatedRegularSpacedPointData(basePeakData, axis.startX, axis.endX, axis.deltaX)
          .value_or(std::vector<XYPoint>{});
  NoiseLevel estimated;
  estimated.estimateFrom(pointDataBytes(resampled));
  std::vector<NoiseLevel::Entry> entries = estimated.noiseLevels();
  for (NoiseLevel::Entry& entry : entries) entry.intensity /= basePeakNoiseDivisor;
  stableSortByKey(entries, &NoiseLevel::Entry::time, SortDirection::ascending);
  NoiseLevel table;
  table.setNoiseLevels(std::move(entries));
  return table;
}

void IntactIonScoringStage::storePrecursorLists(PrecursorListGroup& group, const std::vector<CorrelatedPrecursorList>& lists,
                                                ManagedObjectContext& context) {
  for (const CorrelatedPrecursorList& found : lists) {
    Expected<PrecursorList*> inserted = context.insertNewObject<PrecursorList>("PrecursorList");
    if (!inserted) continue;  // the context keeps the failure, and the save reports it
    PrecursorList& list = **inserted;
    list.setPrecursorListGroup(&group);
    list.setRetentionTime(found.correlationTimePoint.timePoint);
    // Flagged before the list takes them, so that no candidate is changed in place once archived;
    // the archive keeps the flag for every later reader of the saved lists.
    for (const std::shared_ptr<CorrelatedPrecursor>& candidate : found.correlatedPrecursors)
      candidate->setRequiresIntensitiesUpdate(true);
    list.setCorrelatedPrecursors(found.correlatedPrecursors);
  }
}

void IntactIonScoringStage::scoreIntactIons(FraChroCorrelationOperation& operation,
                                            const std::vector<CorrelationTimePoint>& timePoints,
                                            const ManagedObjectID& chromatogramID) const {
  if (timePoints.empty() || operation.mainObjectContext() == nullptr) return;
  ManagedObjectContext& context = operation.makeThreadContext();
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  const MadePrecursorListGroup made = makePrecursorListGroup(operation, chromatogramID, context);
  if (made.chromatogram == nullptr || made.markerFragmentGroup == nullptr || !made.groupID) {
    addScoringError(operation, missingObjectsCode, std::string(missingObjectsText));
    if (made.groupID) deleteGroupAndSave(operation, context, *made.groupID);
    return;
  }
  const ManagedObjectID groupID = *made.groupID;
  operation.setPrecursorListGroupID(groupID);

  const FraChroCorrelationOperation::ChromatogramAxisParameters axis = operation.chromatogramAxisParameters();
  const ScoredRun run = readScoredRun(context, chromatogramID, axis);
  ProgressManager& progress = *operation.progressManager();
  progress.setMessageText(scoringMessage(run.name));
  progress.setMaximumIndicatorValue(static_cast<double>(timePoints.size()));

  PrecursorLists lists =
      searchSlices(operation, timePoints, run.noiseTable, searchMaker_(operation, chromatogramID));
  lists = PrecursorListConsolidation::sortedByTimeAndMZ(std::move(lists));
  lists = PrecursorListConsolidation::consolidated(&context, std::move(lists), run.widthPoints, axis.startX,
                                                   axis.deltaX, run.mzTolerance);
  lists = PrecursorListConsolidation::sortedByTimeAndMZ(std::move(lists));

  if (!lists.empty()) {
    // What the contexts above hold unsaved (such as the group deleted meanwhile) is saved first, so
    // that the store, which the lists' own context reads, holds what this context sees.
    Expected<void> chainSaved;
    performAndWaitUncancelled(context, [&] { chainSaved = saveContextChain(context); });
    if (!chainSaved)
      return addScoringError(operation, storeSaveCode, std::string(storeSaveText) + chainSaved.error().message());
    if (std::optional<Expected<void>> saved = saveListsStraightToStore(context, groupID, lists)) {
      if (!*saved) addScoringError(operation, storeSaveCode, std::string(storeSaveText) + saved->error().message());
      return;
    }
  }
  performAndWaitUncancelled(context, [&] {
    PrecursorListGroup* group = existingPrecursorListGroup(context, groupID);
    if (group == nullptr) {
      // The lists have nowhere to go: said, not dropped silently.
      addScoringError(operation, missingObjectsCode, std::string(missingObjectsText));
      operation.setPrecursorListGroupID(std::nullopt);
    } else if (lists.empty()) {
      if (Expected<void> deleted = context.deleteObject(group); !deleted)
        addScoringError(operation, storeSaveCode, std::string(storeSaveText) + deleted.error().message());
      operation.setPrecursorListGroupID(std::nullopt);
      writeCorrelationDiagnostic(noPrecursorsLine);
    } else {
      storePrecursorLists(*group, lists, context);
    }
    if (Expected<void> saved = saveContextChain(context); !saved)
      addScoringError(operation, storeSaveCode, std::string(storeSaveText) + saved.error().message());
  });
}

}  // namespace tessivane
