// ChromatogramAsyncExtraction - extracted chromatograms and summed spectra made for the displays off the main
// thread (or, for small windows, at once).
#include "stored/extraction/ChromatogramAsyncExtraction.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatogramReconstruction.h"
#include "stored/extraction/ExtractionLaunch.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/extraction/SummedSpectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {
namespace {

// Windows of up to this many spectra are summed at once, without the cost of an operation.
constexpr std::size_t atOnceSummingLimit = 10;
// Without a time range a chromatogram runs this far past the run's end.
constexpr double openTimeRangeMargin = 0.5;

// Makes chromatograms and summed spectra of a run for a display callback, either in an operation
// on the default queue or, for small windows of spectra, at once on the calling thread. The
// exported functions fill in the arguments and choose the path. startReconstruction and
// startSumming ask the run's registry for an operation and launch it, while sumAtOnce does the sum
// itself and queues just the display step and the completion. A null result means that there is no
// operation to follow or cancel: the start failed, a required selection was null, or the sum was
// made at once.
MzRangeList rangeBetween(double x1, double x2) {
  // The two bounds may come in either order: 502 and 500 give a range that starts at 500 with
  // length 2.
  const double lower = std::min(x1, x2);
  return {IsotopePeakExtension{Interval{lower, std::max(x1, x2) - lower}, 1.0}};
}

// Holds what the exported chromatogram functions differ in. With the defaults it asks for a
// non-fragment chromatogram over the open time range, without a precursor.
struct ReconstructionRequest {
  MzRangeList ranges;
  std::optional<Interval> timeRange;
  bool fragment = false;
  // Read while the operation is being set up; what goes into the operation is the object ID, not
  // this pointer.
  const PrecursorSelection* selection = nullptr;
};

// Gives null when the registry makes no operation, which is presented to the user here, and when
// the services are gone or the launch fails.
std::shared_ptr<ChromatogramReconstruction> startReconstruction(Chromatogram& run, ReconstructionRequest request,
                                                                ChromatogramDisplayBlock displayBlock,
                                                                const std::shared_ptr<Operation>& completion) {
  // The run goes in by its object ID, since a managed object must not be used outside its own
  // context's queue. Without a time range, a run of length 60 is extracted from 0 to 60.5. The
  // spectrum index is passed for non-fragment chromatograms and left null for fragment ones.
  ChromatogramReconstructionRequest wanted{
      .chromatogramID = run.objectID(),
      .xRanges = std::move(request.ranges),
      .displayBlock = std::move(displayBlock),
      .timeRangeValue = request.timeRange.value_or(Interval{0.0, run.timeSpan().length + openTimeRangeMargin}),
      .spectrumIndex = request.fragment ? nullptr : spectrumIndex(run),
      .isFragmentChromatogram = request.fragment};
  if (request.selection != nullptr) wanted.precursorID = request.selection->objectID();
  Expected<std::shared_ptr<ChromatogramReconstruction>> reconstruction =
      RunOperationRegistry::of(run.managedObjectContext()).newChromatogramReconstruction(std::move(wanted));
  if (!reconstruction) {
    presentErrorWithMessage(reconstruction.error(), "The chromatogram could not be extracted.");
    return nullptr;
  }
  std::shared_ptr<ChromatogramReconstruction> operation = std::move(*reconstruction);
  // However many errors the operation collected, the user sees one message; when there are none to
  // combine, nothing is presented.
  auto presentErrors = [operation] {
    if (std::optional<Error> error = ChromatogramReconstruction::combinedError(operation->errors()))
      presentErrorWithMessage(*error, std::nullopt);
  };
  // The registry that made the operation is that of these services.
  const std::optional<ProcessServices> services = ProcessServices::of(run.managedObjectContext());
  if (!services || !launchExtractionOnDefaultQueue(*services, operation, presentErrors,
                                                   chromatogramGenerationFinishedReason, completion))
    return nullptr;
  return operation;
}

// The counterpart of startReconstruction for sums, with the same reasons for a null result. The
// window's size is not checked here, so a caller that wants small windows summed at once must
// decide that first.
std::shared_ptr<SpectrumAdding> startSumming(Chromatogram& run, double t1, double t2, bool fragment,
                                             SpectrumDisplayBlock displayBlock,
                                             const std::shared_ptr<Operation>& completion) {
  // Times may be given backwards: 12 and 10 give an interval that starts at 10 with length 2.
  const double earlier = std::min(t1, t2);
  Expected<std::shared_ptr<SpectrumAdding>> made =
      RunOperationRegistry::of(run.managedObjectContext())
          .newSpectrumAdding({.chromatogramID = run.objectID(),
                              .timeRange = Interval{earlier, std::max(t1, t2) - earlier},
                              .displayBlock = std::move(displayBlock),
                              .isFragmentSpectrum = fragment,
                              .spectrumIndex = fragment ? nullptr : spectrumIndex(run)});
  if (!made) {
    presentErrorWithMessage(made.error(), "The spectra could not be summed.");
    return nullptr;
  }
  std::shared_ptr<SpectrumAdding> adding = std::move(*made);
  const std::optional<ProcessServices> services = ProcessServices::of(run.managedObjectContext());
  // The empty argument stands where startReconstruction passes its error presentation, so this
  // launch gets no such step.
  if (!services || !launchExtractionOnDefaultQueue(*services, adding, {}, spectrumGenerationFinishedReason, completion))
    return nullptr;
  return adding;
}

// Sums the window at once; the display step (when something was summed), then completion, go to
// the main queue.
void sumAtOnce(Chromatogram& run, double t1, double t2, bool fragment, SpectrumDisplayBlock displayBlock,
               const std::shared_ptr<Operation>& completion) {
  const std::vector<Spectrum*> window =
      fragment ? fragmentSpectrumWindowFromTimeToTime(run, t1, t2) : spectrumWindowFromTimeToTime(run, t1, t2);
  // A vector of Spectrum pointers does not convert to one of base class pointers, so the pointers
  // are copied into a new vector.
  const std::vector<SpectrumSingle*> spectra(window.begin(), window.end());
  // The shared pointer is held in a local so that the model outlives the summing, which gets a
  // plain pointer to it.
  const std::shared_ptr<const SpectrumModel> model = fragment ? run.fragmentSpectrumModel() : run.spectrumModel();
  // There are three outcomes: an error, an empty optional when nothing was summed, or a sum. Just
  // the last leads to a display step.
  Expected<std::optional<SummedSpectrum>> summed = sumSpectraOnModelGrid(
      spectra, model.get(), *run.managedObjectContext(), fragment ? "fragmentSpectrum" : "spectrum", t1, t2);
  if (!summed) reportSummingFailure(summed.error());
  MainQueue& mainQueue = MainQueue::shared();
  if (summed && *summed && displayBlock) {
    // The display step runs after this function may have returned, so the sum and the callback are
    // moved into the lambda and not referred to.
    auto display = std::make_shared<BlockOperation>([sum = std::move(**summed), block = std::move(displayBlock)] {
      block(sum.name, sum.mzValues, sum.intensities);
    });
    // The dependency is made before either operation is queued, so completion cannot run ahead of
    // the display step.
    if (completion) ignoreResult(completion->addDependency(display), "an operation not yet added cannot have finished, so the dependency holds");
    ignoreResult(mainQueue.addOperation(display), "the main queue refuses operations only while the process ends");
  }
  // Completion is queued whatever the outcome, also after a failure or an empty window, so a
  // caller that waits for it is not left waiting.
  if (completion) ignoreResult(mainQueue.addOperation(completion), "the main queue refuses operations only while the process ends");
}

}  // namespace

std::shared_ptr<ChromatogramReconstruction> chromatogramFromXToXTimeRangeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double x1, double x2, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
    std::shared_ptr<Operation> completion) {
  return startReconstruction(run, {rangeBetween(x1, x2), timeRange}, std::move(displayBlock), completion);
}

std::shared_ptr<ChromatogramReconstruction>
fragmentChromatogramFromXToXTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double x1, double x2, std::optional<Interval> timeRange, PrecursorSelection* selection,
    ChromatogramDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  // Without this check a null selection would leave the precursor unset, and the request would be
  // for a fragment chromatogram not limited to one precursor.
  if (selection == nullptr) return nullptr;
  return startReconstruction(run, {rangeBetween(x1, x2), timeRange, true, selection}, std::move(displayBlock),
                             completion);
}

std::shared_ptr<ChromatogramReconstruction> chromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, MzRangeList ranges, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
    std::shared_ptr<Operation> completion) {
  return startReconstruction(run, {std::move(ranges), timeRange}, std::move(displayBlock), completion);
}

std::shared_ptr<ChromatogramReconstruction>
fragmentChromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, MzRangeList ranges, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
    std::shared_ptr<Operation> completion) {
  return startReconstruction(run, {std::move(ranges), timeRange, true}, std::move(displayBlock), completion);
}

// A null selection is let through here, unlike in the function that takes two bounds: the
// precursor stays unset, which makes the same request as the function without a selection.
std::shared_ptr<ChromatogramReconstruction>
fragmentChromatogramFromXRangesTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, MzRangeList ranges, std::optional<Interval> timeRange, const PrecursorSelection* selection,
    ChromatogramDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  return startReconstruction(run, {std::move(ranges), timeRange, true, selection}, std::move(displayBlock), completion);
}

std::shared_ptr<SpectrumAdding> spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  // A window of 10 spectra is still summed at once and one of 11 goes to the queue. The spectra
  // are looked up here just to count them; the path taken gets the times and finds its window
  // again.
  if (spectrumWindowFromTimeToTime(run, t1, t2).size() > atOnceSummingLimit)
    return threadedSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
        run, t1, t2, std::move(displayBlock), std::move(completion));
  singleSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(run, t1, t2, std::move(displayBlock),
                                                                          std::move(completion));
  // Null is the normal answer for a small window, not a failure. The sum is already made by now,
  // but its display and the completion still wait for the main queue.
  return nullptr;
}

std::shared_ptr<SpectrumAdding> fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  // Counted over the fragment spectra, so the same two times may take the queued path here and the
  // direct one for the run's other spectra.
  if (fragmentSpectrumWindowFromTimeToTime(run, t1, t2).size() > atOnceSummingLimit)
    return threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
        run, t1, t2, std::move(displayBlock), std::move(completion));
  singleFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(run, t1, t2, std::move(displayBlock),
                                                                                  std::move(completion));
  return nullptr;
}

// Sums on the calling thread whatever the window's size, so a long window holds the caller up
// until it is done.
void singleSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(Chromatogram& run, double t1, double t2,
                                                                             SpectrumDisplayBlock displayBlock,
                                                                             std::shared_ptr<Operation> completion) {
  sumAtOnce(run, t1, t2, false, std::move(displayBlock), completion);
}

void singleFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  sumAtOnce(run, t1, t2, true, std::move(displayBlock), completion);
}

// Goes to the queue even for a window of a few spectra, which gives the caller an operation it can
// cancel.
std::shared_ptr<SpectrumAdding> threadedSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  return startSumming(run, t1, t2, false, std::move(displayBlock), completion);
}

std::shared_ptr<SpectrumAdding> threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion) {
  return startSumming(run, t1, t2, true, std::move(displayBlock), completion);
}

}  // namespace tessivane
