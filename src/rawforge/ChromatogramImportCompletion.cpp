// ChromatogramImportCompletion - completes an imported chromatogram in a fixed order of steps and
// save phases.
#include "rawforge/ChromatogramImportCompletion.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/FetchSupport.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/ContextQueueWork.h"
#include "rawforge/FormatImportOperation.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramFirstMap.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"

namespace tessivane {
namespace {

using CompletionProgress = ProgressDictionary;
// Takes a chromatogram whose slices are already imported through serial ordering, end times,
// precursor consolidation, separation and first map, saving between the stages. Each save phase
// resets both contexts, so no managed object is carried from one stage to the next:
// withChromatogram finds the chromatogram again by its ID, and only plain values such as counts
// and flags are kept outside it. Problems are collected as errors on the import operation, and
// most of them do not stop the sequence. The operation's cancelled state is looked at between
// stages, and progress goes to its import manager when it has one.
constexpr std::size_t minimumNumberOfSpectra = 2;
constexpr std::string_view firstMapNotMadeMessage = "The first map of the chromatogram could not be made.";

// Wraps the underlying error when there is one and otherwise makes a new error with the same code
// and message, so a failed save and a chromatogram that is not found can be reported alike.
Error completionError(const std::optional<Error>& underlying, std::int64_t code, const std::string& message) {
  if (underlying) return customErrorWithDomainCodeErrorMessage(*underlying, std::string(rawforgeErrorDomain), code, message);
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), code, message);
}

// The remark on a run too short to have its separation characterised.
Error separationNotCharacterized(Chromatogram& chromatogram, std::size_t numberOfSpectra) {
  // Only builds the error; the caller records it. For a single spectrum the text reads "the run
  // has 1 MS1 spectrum; a separation is characterized on 2 or more". A chromatogram without a name
  // is given as an empty string.
  return ChromatogramPeakModel::separationNotCharacterized(
      Error::malformedInput(fmt::format("the run has {} MS1 spectrum; a separation is characterized on {} or more",
                                        numberOfSpectra, minimumNumberOfSpectra)),
      chromatogram.chromatogramName().value_or(""));
}

// A missing model counts as one without a description, so the peaks are then analyzed from the
// chromatogram.
bool hasPeakDescription(const std::shared_ptr<const SpectrumModel>& model) {
  return model != nullptr && model->peakDescription().hasEntries();
}

}  // namespace

// One text for each save phase, in the order A to E. The first one also serves when the
// chromatogram is not found after phase A.
ChromatogramImportMessages ChromatogramImportMessages::mzML() {
  return {
      .notSavedAfterSlices =
          "Failure to import an MZML data file. Could not save the store while preparing the import of data.",
      .notSavedAfterSerializing =
          "Failure to import an MZML data file. The store could not be saved after serializing the spectra.",
      .notSavedAfterConsolidation =
          "Failure to import an MZML data file. The store could not be saved after consolidation of the precursors.",
      .notSavedAfterCharacterization =
          "Failure to import an MZML data file. The store could not be saved after analyzing chromatograpic peaks.",
      .notSavedAfterMap = "Failure to import an MZML data file.  The store could not be saved after having generated "
                          "a chromatogram map.",
  };
}

// The operation must already have the ID of its imported chromatogram, since it is read here once
// and every later lookup relies on it. The output queue may be null; complete then has nothing to
// wait for.
ChromatogramImportCompletion::ChromatogramImportCompletion(FormatImportOperation& operation,
                                                           ManagedObjectContext& operationContext,
                                                           ManagedObjectContext& serviceContext,
                                                           OperationQueue* outputOperationQueue,
                                                           SpectrumFolder spectrumFolder,
                                                           ChromatogramImportMessages messages,
                                                           ChromatogramImportSteps steps)
    : operation_(operation),
      operationContext_(operationContext),
      serviceContext_(serviceContext),
      outputOperationQueue_(outputOperationQueue),
      spectrumFolder_(std::move(spectrumFolder)),
      messages_(std::move(messages)),
      steps_(std::move(steps)),
      chromatogramID_(*operation.importedChroID()) {}

// Without an import manager the update is dropped, so callers need not check for one.
void ChromatogramImportCompletion::send(Value::Dictionary values) {
  if (operation_.importManager() != nullptr) operation_.importManager()->updateProgressManager(std::move(values));
}

// Recording does not stop the import. A caller that wants to end it has to cancel the operation or
// return as well.
void ChromatogramImportCompletion::record(Error error) { operation_.addError(std::move(error)); }

// Saves the operation context first and tries the service context only if that succeeded. A
// failure of the second save counts only under bothSaves; otherwise it is passed over. Both
// contexts are reset on success and failure alike, so a managed object obtained before this call
// must not be used after it.
Expected<void> ChromatogramImportCompletion::savePhase(SaveDecision decision) {
  Expected<void> saved = saveOnContextQueue(operationContext_);
  if (saved) {
    Expected<void> serviceSaved = saveOnContextQueue(serviceContext_);
    if (decision == SaveDecision::bothSaves) saved = serviceSaved;
  }
  resetOnContextQueue(operationContext_);
  resetOnContextQueue(serviceContext_);
  return saved;
}

// Runs the work on the operation context's queue and blocks until it is done, which is why callers
// can capture their locals by reference. Returns false, without running the work, when the ID
// leads to no object or to one that is not a Chromatogram. The reference passed to the work is
// meant for that call only.
bool ChromatogramImportCompletion::withChromatogram(const std::function<void(Chromatogram&)>& work) {
  bool found = false;
  mustSucceed(operationContext_.performAndWait([&] {
    Expected<ManagedObject*> object = operationContext_.existingObjectWithID(chromatogramID_);
    auto* chromatogram = object ? dynamic_cast<Chromatogram*>(*object) : nullptr;
    if (chromatogram == nullptr) return;
    found = true;
    work(*chromatogram);
  }));
  return found;
}

// Uses the operation context directly, so it has to be called from within withChromatogram, on
// that context's queue. Only a number is fetched, not the spectra themselves. A failed count is
// recorded as an error and returned as 0.
std::size_t ChromatogramImportCompletion::countOf(std::string_view entityName, std::string_view relationshipKey,
                                                  Chromatogram& chromatogram) {
  FetchRequest request{.entityName = std::string(entityName)};
  request.predicate = Predicate::keyPath(relationshipKey, PredicateOperator::equalTo, &chromatogram);
  request.resultType = FetchRequest::ResultType::count;
  Expected<std::size_t> counted = operationContext_.countForFetchRequest(request);
  if (!counted) record(counted.error().withContext("The spectra of the chromatogram could not be counted"));
  return counted.value_or(0);
}

// Returns true only when the last save, phase E, succeeded. A failed save in phase B, C or D is
// recorded and the sequence goes on, so true does not mean that no errors were recorded. A failed
// phase A or a chromatogram that is not found cancels the operation. A cancellation noticed at one
// of the checks returns false and does not undo the phases already saved.
bool ChromatogramImportCompletion::complete(const std::optional<Uuid>& witness) {
  // Save phase A: what the slices left in the operation and service contexts reaches the store.
  if (Expected<void> saved = savePhase(SaveDecision::bothSaves); !saved) {
    record(completionError(saved.error(), notSavedAfterSlicesCode, messages_.notSavedAfterSlices));
    operation_.cancel();
    return false;
  }
  if (operation_.isCancelled()) return false;
  // Both contexts leave the importing state only after phase A has succeeded, each on its own
  // queue, and before the first work on the chromatogram.
  mustSucceed(operationContext_.performAndWait([&] { setIsImporting(operationContext_, false); }));
  mustSucceed(serviceContext_.performAndWait([&] { setIsImporting(serviceContext_, false); }));

  // These two flags outlive the lambda below because the chromatogram itself cannot: the next save
  // phase resets its context.
  bool parallelFragmentation = false;
  bool hasFirstSpectrum = false;
  // Emplacing a new scope destroys the one before it first, so the timed phases follow each other
  // without overlap. When precursors are not consolidated, the serializing scope lasts until the
  // reset after that step.
  std::optional<ImportPhaseTimes::Scope> phase;
  phase.emplace(&operation_.phaseTimes(), ImportPhaseTimes::Phase::serializing);
  const bool found = withChromatogram([&](Chromatogram& chromatogram) {
    if (countOf(Spectrum::entityName, SpectrumSingle::Keys::chromatogramNative, chromatogram) == 0)
      addNullSpectraToChromatogram(&chromatogram);
    // Stored on the chromatogram before the serial relationships are built, and written with phase
    // B.
    chromatogram.setNumberOfFragmentSpectra(static_cast<std::int64_t>(
        countOf(FragmentSpectrum::entityName, SpectrumSingle::Keys::precursorChromatogram, chromatogram)));
    send({{std::string(CompletionProgress::info), steps_.serializingInfo}});
    generateSerialSpectrumRelationshipWithImportManager(chromatogram, operation_.importManager());
    parallelFragmentation = chromatogram.parallelFragmentation().value_or(false);
    if (parallelFragmentation) {
      send({{std::string(CompletionProgress::info), "Serializing fragment spectra"}});
      generateSerialFragmentSpectrumRelationshipWithImportManager(chromatogram, operation_.importManager());
    }
    // Asked only after the serial relationship has been generated. Without a first spectrum the
    // time step, the peak analysis and the end times are skipped, but the run still goes on to
    // phase B unless the steps require a first spectrum.
    hasFirstSpectrum = firstSpectrum(chromatogram) != nullptr;
    if (!hasFirstSpectrum) return;
    // Has to come before fixEndTimes, which reads the smallest time step from the chromatogram as
    // the length of an MS1 spectrum.
    analyzeForDeltaTimeMin(chromatogram);
    // The peaks are analyzed only where the operation's model does not already describe them; MS1
    // and fragment spectra are decided separately.
    if (!hasPeakDescription(operation_.spectrumModel())) analyzeSpectrumPeaks(chromatogram);
    if (!hasPeakDescription(operation_.fragmentSpectrumModel())) analyzeFragmentSpectrumPeaks(chromatogram);
    fixEndTimes(chromatogram);
  });
  if (!found) {
    record(completionError(std::nullopt, notSavedAfterSlicesCode, messages_.notSavedAfterSlices));
    operation_.cancel();
    return false;
  }
  // A run given up keeps nothing: the caller deletes it with everything on it.
  if (!hasFirstSpectrum && steps_.needsFirstSpectrum) {
    // No save phase runs on this path: both contexts are reset with the serializing work unsaved,
    // while what phase A wrote is still in the store for the caller to delete.
    phase.reset();
    resetOnContextQueue(operationContext_);
    resetOnContextQueue(serviceContext_);
    return false;
  }
  // Save phase B.
  if (Expected<void> saved = savePhase(SaveDecision::bothSaves); !saved)
    record(completionError(saved.error(), notSavedAfterSerializingCode, messages_.notSavedAfterSerializing));

  if (steps_.consolidatesPrecursors) {
    phase.emplace(&operation_.phaseTimes(), ImportPhaseTimes::Phase::consolidation);
    // A cancellation or a run without parallel fragmentation skips only the consolidation; the
    // save phase after it still takes place.
    if (parallelFragmentation && !operation_.isCancelled()) consolidatePrecursorsForChromatogram();
    // Save phase C: only the operation context's save decides.
    if (Expected<void> saved = savePhase(SaveDecision::operationContextSave); !saved)
      record(completionError(saved.error(), notSavedAfterConsolidationCode, messages_.notSavedAfterConsolidation));
  }
  phase.reset();
  operation_.phaseTimes().markConsolidatedRunSaved();
  if (!steps_.savingInfo.empty()) send({{std::string(CompletionProgress::info), steps_.savingInfo}});

  // Every data points file is durable before its spectrum's save; the queue is empty by now.
  if (outputOperationQueue_ != nullptr) mustSucceed(outputOperationQueue_->waitUntilAllOperationsAreFinished());
  if (operation_.isCancelled()) return false;
  // Counted again from the store's state after the saves, and used for both the separation and the
  // map below. It stays 0 if the chromatogram can no longer be found.
  std::size_t numberOfSpectra = 0;
  withChromatogram([&](Chromatogram& chromatogram) {
    numberOfSpectra = countOf(Spectrum::entityName, SpectrumSingle::Keys::chromatogramNative, chromatogram);
  });

  phase.emplace(&operation_.phaseTimes(), ImportPhaseTimes::Phase::characterization);
  withChromatogram([&](Chromatogram& chromatogram) {
    // With needsTwoMS1Spectra set, a run of one spectrum gets a remark instead of a
    // characterization; without it, even such a run is characterized. The map below asks for two
    // spectra in either case.
    if (steps_.needsTwoMS1Spectra && numberOfSpectra < minimumNumberOfSpectra)
      record(separationNotCharacterized(chromatogram, numberOfSpectra));
    else
      characterizeSeparation(chromatogram);
  });
  if (operation_.isCancelled()) return false;
  // Save phase D.
  if (Expected<void> saved = savePhase(SaveDecision::bothSaves); !saved)
    record(completionError(saved.error(), notSavedAfterCharacterizationCode, messages_.notSavedAfterCharacterization));

  phase.emplace(&operation_.phaseTimes(), ImportPhaseTimes::Phase::map);
  if (numberOfSpectra < minimumNumberOfSpectra)
    record(customErrorWithDomainCodeErrorMessage(
        Error::malformedInput(
            fmt::format("a map spans {} MS1 spectra or more; the run has {}", minimumNumberOfSpectra, numberOfSpectra)),
        std::string(rawforgeErrorDomain), firstMapNotMadeCode, std::string(firstMapNotMadeMessage)));
  else
    generateMapForChromatogram();
  // The last check for cancellation comes before the witness is set, so a run cancelled up to this
  // point is left without it.
  if (operation_.isCancelled()) return false;
  // Save phase E completes the run: only now does it carry the witness of its import.
  if (witness) withChromatogram([&](Chromatogram& chromatogram) { chromatogram.setIdTag(*witness); });
  Expected<void> saved = savePhase(SaveDecision::bothSaves);
  if (!saved) record(completionError(saved.error(), notSavedAfterMapCode, messages_.notSavedAfterMap));
  return saved.has_value();
}

// The spectra of this chromatogram that have no end time yet (or all of them, where the format's
// steps say so): an MS1 spectrum lasts the run's
// smallest time step, a fragment spectrum ends where it starts.
void ChromatogramImportCompletion::fixEndTimes(Chromatogram& chromatogram) {
  // A chromatogram without a time step counts as step 0, and its MS1 spectra then end where they
  // start.
  const double step = chromatogram.deltaTimeMin().value_or(0.0);
  FetchRequest request{.entityName = std::string(Spectrum::entityName)};
  // Selects spectra that belong to the chromatogram either natively or through their precursor,
  // and of these the ones whose end is null or not above 0. With resetsEveryEndTime the second
  // condition is always true, so existing end times are overwritten too.
  request.predicate = Predicate::andPredicate(
      {Predicate::orPredicate(
           {Predicate::keyPath(SpectrumSingle::Keys::chromatogramNative, PredicateOperator::equalTo, &chromatogram),
            Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, &chromatogram)}),
       steps_.resetsEveryEndTime
           ? Predicate::truePredicate()
           : Predicate::orPredicate({Predicate::keyPath(Spectrum::Keys::endX2, PredicateOperator::equalTo, nullptr),
                                     Predicate::keyPath(Spectrum::Keys::endX2, PredicateOperator::lessThanOrEqualTo, 0.0)})});
  // The spectra are fetched with their values, as the loop reads the start of each one.
  request.returnsObjectsAsFaults = false;
  Expected<ObjectList> spectra = operationContext_.executeFetchRequest(request);
  if (!spectra) {
    record(spectra.error().withContext("The end times of the imported spectra could not be set"));
    return;
  }
  for (ManagedObject* object : *spectra) {
    auto* spectrum = dynamic_cast<Spectrum*>(object);
    if (spectrum == nullptr) continue;
    const double start = spectrum->startX2().value_or(0.0);
    // The type decides, not the relationship that matched. With a step of 0.5, an MS1 spectrum
    // starting at 12.0 ends at 12.5, and a fragment spectrum starting there ends at 12.0. A
    // missing start counts as 0.
    spectrum->setEndX2(dynamic_cast<FragmentSpectrum*>(spectrum) != nullptr ? start : start + step);
  }
}

// Does nothing more than send the progress text when the chromatogram has no peak model; no error
// is recorded for that.
void ChromatogramImportCompletion::characterizeSeparation(Chromatogram& chromatogram) {
  send({{std::string(CompletionProgress::info), "Characterizing the chromatographic separation"}});
  std::shared_ptr<ChromatogramPeakModel> peakModel = chromatogram.chromatographicPeakModel();
  if (!peakModel) return;
  // A cancelled import stops waiting at once while the characterisation winds up on its own: what
  // it reports after this returns goes nowhere.
  struct Forwarding {
    std::mutex mutex;
    ImportManager* manager = nullptr;
  };
  // Shared between this call and the callback, which holds its own reference, so the mutex and the
  // pointer still exist if an update arrives after this method has returned.
  auto forwarding = std::make_shared<Forwarding>();
  forwarding->manager = operation_.importManager();
  auto forward = [forwarding](const Value& update) {
    const Value::Dictionary* values = update.dictionaryValue();
    if (values == nullptr || values->empty()) return;
    // The lock is held through the update itself, not just the check, so the manager cannot be
    // detached in the middle of a call to it.
    std::lock_guard lock(forwarding->mutex);
    if (forwarding->manager != nullptr) forwarding->manager->updateProgressManager(*values);
  };
  // A failure is recorded by the peak model among the import's errors, as a remark: the run is imported.
  ignoreResult(peakModel->characterizeChromatographicSeparationForImportOperation(&operation_, forward),
               "the peak model records a failure as a remark of the import; the run is imported");
  // Waits for an update in progress, then detaches the manager. Later updates find null and are
  // dropped, so none reaches a manager that may be gone by then.
  std::lock_guard lock(forwarding->mutex);
  forwarding->manager = nullptr;
}

// The map operation is created on the context's queue but waited for outside it, which leaves that
// queue free meanwhile. It is a sub-operation of the import while it runs and is removed once
// finished. If no operation is made, one error without an underlying cause is recorded.
void ChromatogramImportCompletion::generateMapForChromatogram() {
  std::shared_ptr<BlockOperation> map;
  withChromatogram([&](Chromatogram& chromatogram) {
    map = generateFirstMapWithImportManager(chromatogram, operation_.importManager());
  });
  if (!map) {
    record(customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), firstMapNotMadeCode,
                                                 std::string(firstMapNotMadeMessage)));
    return;
  }
  operation_.addSubOperation(map);
  mustSucceed(map->waitUntilFinished());
  operation_.removeFinishedSubOperations();
  // After a cancellation the errors of the map are not recorded; complete makes its own check next
  // and returns false.
  if (operation_.isCancelled()) return;
  // The run is imported without its first map, and the reply says why.
  for (const Error& error : map->errors())
    record(customErrorWithDomainCodeErrorMessage(error, std::string(rawforgeErrorDomain), firstMapNotMadeCode,
                                                 std::string(firstMapNotMadeMessage)));
}

}  // namespace tessivane
