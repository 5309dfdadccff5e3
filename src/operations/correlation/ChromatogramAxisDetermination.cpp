// ChromatogramAxisDetermination - the correlation's time grid from sampled fragment chromatograms.
#include "operations/correlation/ChromatogramAxisDetermination.h"

#include <cmath>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockResultOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

// Reduces a handful of randomly sampled fragment chromatograms to one start, end and step, and
// stores them in the operation. determineChromatogramAxis reads the run's counts and time span in
// one store block, takeSamples then runs the sampling on the default queue, and axisFromSamples
// turns the results into a grid. The input checks come before the sampling, so a run without
// fragments or selections fails before work is queued. The samples share the operation, its
// progress manager and the random picker, but each looks up its stored objects anew and hands back
// plain numbers.
Error correlationAxisError(std::int64_t code, std::string_view text) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::string(text));
}

// What the axis needs to know of the run before sampling.
struct AxisRunFacts {
  // These defaults are what a failed lookup leaves behind: no chromatogram and counts of zero,
  // which the checks after the read turn into errors.
  bool chromatogramFound = false;
  std::size_t precursorSelections = 0;
  std::size_t markerFragments = 0;
  Interval timeSpan;
};

}  // namespace

// Replacing a null picker here keeps picker_ non-null, so the sampling can dereference it without
// a check.
ChromatogramAxisDetermination::ChromatogramAxisDetermination(std::shared_ptr<RandomIndexPicker> picker)
    : picker_(picker ? std::move(picker) : std::make_shared<RandomIndexPicker>()) {}

Expected<void> ChromatogramAxisDetermination::determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                                                        const ManagedObjectID& chromatogramID) const {
  ProgressManager& progress = *operation.progressManager();
  progress.setInfoText(std::string(analyzingInfoText));
  ManagedObjectContext& context = operation.makeThreadContext();
  // The guard clears the context on the error returns too. takeSamples may run a sample on this
  // same thread, which makes and clears a thread context again, so context serves the read below
  // and nothing after it.
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  // Resetting first keeps the count of an earlier run from surviving when the chromatogram is not
  // found.
  operation.setNumberOfPrecursorSelections(0);

  AxisRunFacts facts;
  // Stored objects are touched inside this block alone; what is needed later is copied into facts.
  Expected<void> read = context.performAndWait([&] {
    if (const Chromatogram* chromatogram = existingChromatogram(context, chromatogramID)) {
      facts.chromatogramFound = true;
      facts.precursorSelections = chromatogram->precursorSelections().size();
      operation.setNumberOfPrecursorSelections(static_cast<std::int64_t>(facts.precursorSelections));
      facts.timeSpan = chromatogram->timeSpan();
    }
    if (const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, operation.fragmentGroupID()))
      facts.markerFragments = group->fragmentList().size();
  });
  if (!read) return unexpected(read.error());
  // Fragments are checked first, so when both inputs are missing the error is the one about
  // fragments.
  if (facts.markerFragments == 0) return unexpected(correlationAxisError(missingInputCode, noFragmentsText));
  if (!facts.chromatogramFound || facts.precursorSelections == 0)
    return unexpected(correlationAxisError(missingInputCode, noChromatogramText));

  progress.setMaximumIndicatorValue(static_cast<double>(numberOfSamples));
  std::vector<std::optional<SamplingSteps>> samples = takeSamples(operation, chromatogramID);
  Expected<FraChroCorrelationOperation::ChromatogramAxisParameters> axis = axisFromSamples(samples, facts.timeSpan);
  if (!axis) return unexpected(axis.error());
  operation.setChromatogramAxisParameters(*axis);
  progress.setInfoText("");
  progress.setMaximumIndicatorValue(0.0);
  return {};
}

// queued[i] and samples[i] describe the same sample: the first loop fills samples[i] itself or
// leaves an operation in queued[i] for the second loop to collect. The results therefore keep
// their starting order, whichever finishes first.
std::vector<std::optional<SamplingSteps>> ChromatogramAxisDetermination::takeSamples(
    FraChroCorrelationOperation& operation, const ManagedObjectID& chromatogramID) const {
  OperationQueue& queue = operation.services().defaultQueue();
  std::vector<std::shared_ptr<BlockResultOperation<SamplingSteps>>> queued(numberOfSamples);
  std::vector<std::optional<SamplingSteps>> samples(numberOfSamples);
  for (std::size_t i = 0; i < numberOfSamples; ++i) {
    // The block holds this and operation without owning them, so it relies on the second loop to
    // wait for it before takeSamples returns.
    auto sample = std::make_shared<BlockResultOperation<SamplingSteps>>(
        [this, &operation, chromatogramID] { return sampleFragmentChromatogramSpacing(operation, chromatogramID); });
    // The pointer is moved only once the queue has accepted the operation; a null queued[i] tells
    // the second loop that the sample was taken here.
    if (queue.addOperation(sample))
      queued[i] = std::move(sample);
    else
      samples[i] = sampleFragmentChromatogramSpacing(operation, chromatogramID);
  }
  for (std::size_t i = 0; i < numberOfSamples; ++i) {
    if (!queued[i]) continue;
    if (!queued[i]->isFinished()) mustSucceed(queued[i]->waitUntilFinished());
    samples[i] = queued[i]->result();
  }
  return samples;
}

// Can run on a queue thread, so it takes an ID and finds the objects in its own context instead of
// receiving them from the caller. A missing object leaves the sample empty rather than failing the
// whole determination.
std::optional<SamplingSteps> ChromatogramAxisDetermination::sampleFragmentChromatogramSpacing(
    FraChroCorrelationOperation& operation, const ManagedObjectID& chromatogramID) const {
  std::optional<SamplingSteps> steps;
  {
    ManagedObjectContext& context = operation.makeThreadContext();
    const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
    mustSucceed(context.performAndWait([&] {
      Chromatogram* chromatogram = existingChromatogram(context, chromatogramID);
      const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, operation.fragmentGroupID());
      if (chromatogram != nullptr && group != nullptr) {
        const std::vector<PrecursorSelection*> selections = chromatogram->precursorSelections();
        const MarkerFragmentSet& fragments = group->fragmentList();
        // The picker gets both sizes and its results are used directly as indices, so neither
        // collection may be empty.
        if (!selections.empty() && !fragments.empty()) {
          std::shared_ptr<const SpectrumModel> model = chromatogram->fragmentSpectrumModel();
          if (!model) model = chromatogram->spectrumModel();
          const auto [fragment, selection] = picker_->pickPair(fragments.size(), selections.size());
          // model may still be null after the fallback, and the fixed half-width is passed for
          // that case: a fragment at m/z 500 then gets the window 499.975 to 500.025.
          const Interval mzWindow = mzRangeAroundCentroid(model.get(), fragments[fragment]->mzValue(),
                                                          FragmentCharacteristics::fallbackMzHalfWidth);
          const Interval run = chromatogram->timeSpan();
          const std::vector<XYPoint> points = fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
              *selections[selection], mzWindow.location, mzWindow.end(), run.location, run.end(), 1);
          steps = samplingSteps(points);
        }
      }
      // The reset comes last in the block because the pointers to the chromatogram, group and
      // selections are used up to here; steps holds plain numbers and outlives it.
      context.reset();
    }));
  }
  // An empty sample advances the bar as well, so five samples reach the maximum whatever they
  // found.
  operation.progressManager()->incrementProgressbarBy(1.0);
  return steps;
}

Expected<FraChroCorrelationOperation::ChromatogramAxisParameters> ChromatogramAxisDetermination::axisFromSamples(
    std::span<const std::optional<SamplingSteps>> samples, Interval timeSpan) {
  // The sentinel is the starting value for std::min, so it stays in place until a sample brings a
  // smaller, real step.
  double minimum = SamplingSteps::noPositiveStep;
  double sum = 0.0;
  std::size_t count = 0;
  for (const std::optional<SamplingSteps>& sample : samples) {
    if (!sample) continue;
    minimum = std::min(minimum, sample->minDeltaX);
    sum += sample->averageDeltaX;
    ++count;
  }
  // An untouched sentinel covers both no samples at all and samples without a positive step. Past
  // this check count is at least 1, so the division is defined.
  if (minimum == SamplingSteps::noPositiveStep) return unexpected(correlationAxisError(noSpacingCode, noSpacingText));
  const double average = sum / static_cast<double>(count);
  FraChroCorrelationOperation::ChromatogramAxisParameters axis;
  // A span from 0.5 with length 60 gives a grid from 0 to 60.5: the start is pulled down to 0,
  // while the end is still computed from the true location.
  axis.startX = timeSpan.location < 1.0 ? 0.0 : timeSpan.location;
  axis.endX = timeSpan.location + timeSpan.length;
  // With smallest steps 0.02 and 0.04 and average steps 0.05 and 0.07, minimum is 0.02, average is
  // 0.06 and the step becomes 0.04.
  axis.deltaX = minimum + (average - minimum) * 0.5;
  // A step that is no positive number, or one so fine that the fragment chromatograms would not
  // fit in memory, is refused rather than passed on to the stages that divide by it.
  const double points = (axis.endX - axis.startX) / axis.deltaX;
  // The comparisons are negated because an ordered comparison with NaN is false; written as deltaX
  // <= 0.0 or points < 0.0, they would let a NaN through.
  if (!(axis.deltaX > 0.0) || !std::isfinite(axis.deltaX) || !(points >= 0.0) || std::ceil(points) > maximumAxisPoints)
    return unexpected(correlationAxisError(noSpacingCode, noSpacingText));
  return axis;
}

}  // namespace tessivane
