/*
 * Supplies the default way to start a trace reconstruction, picking the operation for the run's
 * spectra or the one for fragment spectra by the request's flag.
 */
#include "tessivane/displays/chromatogram/ChromatogramReconstructionStarter.h"

#include "platform/ops/Operation.h"
#include "stored/extraction/ChromatogramAsyncExtraction.h"
#include "stored/extraction/ChromatogramReconstruction.h"

namespace tessivane {

ChromatogramReconstructionStarter storedChromatogramReconstructionStarter() {
  return [](Chromatogram& run, TraceReconstructionRequest request, ChromatogramDisplayBlock displayBlock,
            std::shared_ptr<Operation> completion) -> std::shared_ptr<Operation> {
    // The precursor is passed on only for fragment traces. The windows and blocks are moved in
    // either branch, which works because exactly one of them runs.
    if (!request.fragment)
      return chromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
          run, std::move(request.windows), request.timeRange, std::move(displayBlock), std::move(completion));
    return fragmentChromatogramFromXRangesTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
        run, std::move(request.windows), request.timeRange, request.precursor, std::move(displayBlock),
        std::move(completion));
  };
}

}  // namespace tessivane
