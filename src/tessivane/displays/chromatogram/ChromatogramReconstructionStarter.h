// ChromatogramReconstructionStarter - how the chromatogram pane starts the reconstruction of a trace
// in the background: the run, the m/z windows, the time range, whether it is made of fragment
// spectra (and of which precursor), the display block and the operation to run when it is over.
// The stored starter runs ChromatogramReconstructionOperation on the default queue; tests put one
// of their own that keeps the blocks.
#pragma once

#include <functional>
#include <memory>

#include "foundations/Interval.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

class Chromatogram;
class Operation;
class PrecursorSelection;

struct TraceReconstructionRequest {
  MzRangeList windows;
  Interval timeRange;
  bool fragment = false;
  PrecursorSelection* precursor = nullptr;  // fragment traces only; none: the run's fragment spectra
};

// Starts the reconstruction and answers it (to be cancelled), or null when nothing was started;
// completion then has not been queued either.
using ChromatogramReconstructionStarter = std::function<std::shared_ptr<Operation>(
    Chromatogram& run, TraceReconstructionRequest request, ChromatogramDisplayBlock displayBlock,
    std::shared_ptr<Operation> completion)>;

// The starter of the stored layer: errors are reported as one error (code 122) before completion
// runs on the main queue.
ChromatogramReconstructionStarter storedChromatogramReconstructionStarter();

}  // namespace tessivane
