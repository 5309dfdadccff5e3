// ChromatogramReconstructionOperation - extracts a chromatogram off the main thread.
#include "stored/extraction/ChromatogramReconstructionOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"

namespace tessivane {
namespace {

// Gives each failed lookup of this operation the same domain and code, so only the message tells a
// missing context, run or precursor selection apart.
Error notFoundError(std::string message) {
  return customErrorWithDomainCodeErrorMessage(
      std::string(tessivaneErrorDomain), ChromatogramReconstructionOperation::objectNotFoundCode, std::move(message));
}

// The range value of each spectrum at its start time; each spectrum is turned back into a fault
// after use, so that its points are released.
template <typename SpectrumType>
ChromatographicDataPoints rangeTraceOfSpectra(const std::vector<SpectrumType*>& spectra, const MzRangeList& ranges,
                                              ManagedObjectContext& context) {
  // Each spectrum adds exactly one x and one y, which keeps the two arrays parallel and in the
  // order of the spectra given.
  ChromatographicDataPoints trace;
  for (SpectrumType* spectrum : spectra) {
    // The value and the start time must both be taken before the refresh below, since reading them
    // from a fault would load the spectrum again.
    const double value = spectrumRangeValue(*spectrum, ranges).value;
    // A spectrum without a start time is placed at 0.0 and not skipped.
    trace.xValues.push_back(spectrum->startX2().value_or(0.0));
    trace.yValues.push_back(value);
    trace.yMax = std::max(trace.yMax, value);
    // The spectrum is the context's own, the only case refreshing refuses.
    (void)context.refreshObject(spectrum);
  }
  for (const IsotopePeakExtension& range : ranges) trace.xRanges.push_back(range.mzInterval);
  return trace;
}

}  // namespace

std::string ChromatogramReconstructionOperation::chromatogramName(const MzRangeList& ranges) {
  const Interval first = ranges.empty() ? Interval{} : ranges.front().mzInterval;
  // The sum of both ends times 50 is the middle in hundredths: 400.0 to 401.0 gives 801 * 50 =
  // 40050.
  const long long middle = std::llround((first.location + first.end()) * 50);
  return fmt::format("{}-{}", ranges.size() > 1 ? "multipleMassChromatogram" : "massChromatogram", middle);
}

std::optional<Error> ChromatogramReconstructionOperation::combinedError(std::span<const Error> errors) {
  return customErrorFromErrorsCodeErrorMessage(errors, combinedErrorCode,
                                               errors.size() == 1
                                                   ? "An error occurred during chromatogram reconstruction."
                                                   : "Errors occurred during chromatogram reconstruction.");
}

// Reads in a private child context on that context's queue, waits for it, then calls the display
// block outside the queue. A failed read ends the operation with an error and without a display.
void ChromatogramReconstructionOperation::main() {
  if (parentContext_ == nullptr) {
    addError(notFoundError("The chromatogram to reconstruct has no context."));
    return;
  }
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setParentContext(parentContext_);
  // Both results live outside the block and hold plain values, so no managed object leaves the
  // context's queue.
  std::optional<ChromatographicDataPoints> data;
  std::optional<Error> readFailure;
  Expected<void> ran = context.performAndWait([&] {
    // The count is taken before reading starts, so that only errors arising during this
    // reconstruction are picked up. The trace alone would not show them, because the range values
    // come back as plain numbers.
    const std::uint64_t readErrors = context.readErrorCount();
    data = reconstruct(context);
    readFailure = context.readErrorSince(readErrors);
  });
  if (!ran) readFailure = ran.error();
  if (readFailure) {
    // Whatever was read is not the chromatogram asked for.
    addError(readFailure->withContext("The spectra of the chromatogram could not be read"));
    return;
  }
  // No error is added here: a lookup that failed has already added its own, while a cancelled,
  // empty or undisplayed result ends quietly. Cancellation is tested again because it may have
  // come during the reading.
  if (!data || data->xValues.empty() || isCancelled() || !displayBlock_) return;
  displayBlock_(chromatogramName(xRanges_), data->xValues, data->yValues, data->yMax);
}

// Must run on the context's queue. A nullopt comes with an error when an object is missing, and
// without one when the operation is cancelled or there is nothing to extract.
std::optional<ChromatographicDataPoints> ChromatogramReconstructionOperation::reconstruct(
    ManagedObjectContext& context) {
  auto* run = existingObject<Chromatogram>(context, chromatogramID_);
  if (run == nullptr) {
    addError(notFoundError("The chromatogram for the chromatogram reconstruction could not be found."));
    return std::nullopt;
  }
  // The extraction calls below are not given the operation, so a cancellation after this point
  // takes effect only in main().
  if (isCancelled()) return std::nullopt;
  if (isFragmentChromatogram_) return fragmentTrace(context, *run);
  return chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*run, xRanges_, timeRangeValue_.location,
                                                                             timeRangeValue_.end(), 1);
}

std::optional<ChromatographicDataPoints> ChromatogramReconstructionOperation::fragmentTrace(
    ManagedObjectContext& context, Chromatogram& run) {
  // Without ranges a fragment chromatogram has no trace, which main() treats as nothing to display
  // and not as an error.
  if (xRanges_.empty()) return std::nullopt;
  const double t1 = timeRangeValue_.location;
  const double t2 = timeRangeValue_.end();
  // A set precursor selection takes precedence: the run's parallel fragmentation flag is then not
  // consulted, and a selection that cannot be found is an error with no fallback to the run's
  // spectra.
  if (precursorID_) {
    auto* selection = existingObject<PrecursorSelection>(context, precursorID_);
    if (selection == nullptr) {
      addError(notFoundError("The precursor for the fragment chromatogram reconstruction could not be found."));
      return std::nullopt;
    }
    return chromatographicFragmentDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*selection, xRanges_, t1, t2, 1);
  }
  // An unset flag counts as no parallel fragmentation.
  if (!run.parallelFragmentation().value_or(false)) return std::nullopt;
  return rangeTraceOfSpectra(fragmentSpectrumWindowFromTimeToTime(run, t1, t2), xRanges_, context);
}

}  // namespace tessivane
