// ChromatogramAsyncExtraction - extracted chromatograms and summed spectra of a run made for the
// displays off the main thread (or, for small windows, at once).
#pragma once

#include <memory>
#include <optional>

#include "foundations/Interval.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

class Chromatogram;
class ChromatogramReconstruction;
class Operation;
class PrecursorSelection;
class SpectrumAdding;

// Called on the main thread by the displays. The operations run on the process's default queue;
// until each has finished, termination stays disabled and a start made while a script command
// runs counts in the script-operation counter. completion (may be null) runs on the main queue
// after the work in every case. Nothing is started (null) without a process delegate, or before
// the program has registered its run operations (RunOperationRegistry).
//
// The chromatogram of the range [smaller, larger m/z] (of a range list) over timeRange, by
// default (0, duration + 0.5). displayBlock is called from the operation's thread after each of
// its passes over the spectra; the errors
// the operation met are reported to the user at once, combined (code 122).
std::shared_ptr<ChromatogramReconstruction> chromatogramFromXToXTimeRangeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double x1, double x2, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
    std::shared_ptr<Operation> completion);
// Over the fragment spectra of selection; null, with nothing started, without a selection.
std::shared_ptr<ChromatogramReconstruction>
fragmentChromatogramFromXToXTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double x1, double x2, std::optional<Interval> timeRange, PrecursorSelection* selection,
    ChromatogramDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
std::shared_ptr<ChromatogramReconstruction> chromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, MzRangeList ranges, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
    std::shared_ptr<Operation> completion);
// Over the run's fragment spectra (runs with parallel fragmentation).
std::shared_ptr<ChromatogramReconstruction>
fragmentChromatogramFromXRangesTimeRangeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, MzRangeList ranges, std::optional<Interval> timeRange, ChromatogramDisplayBlock displayBlock,
    std::shared_ptr<Operation> completion);
// The same for the fragment spectra of selection (the run's, without one); the selection is set
// before the operation is queued.
std::shared_ptr<ChromatogramReconstruction>
fragmentChromatogramFromXRangesTimeRangeForPrecursorSelectionWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, MzRangeList ranges, std::optional<Interval> timeRange, const PrecursorSelection* selection,
    ChromatogramDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
// The spectra of the window of two times summed: a window of at most 10 at once (null), a larger
// one by an operation (answered). displayBlock runs on the main queue.
std::shared_ptr<SpectrumAdding> spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
std::shared_ptr<SpectrumAdding> fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
// Sums at once on this thread; the display block (when something was summed), then completion,
// run on the main queue. A grid too large to sum is reported and nothing shown.
void singleSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(Chromatogram& run, double t1, double t2,
                                                                             SpectrumDisplayBlock displayBlock,
                                                                             std::shared_ptr<Operation> completion);
void singleFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
std::shared_ptr<SpectrumAdding> threadedSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);
std::shared_ptr<SpectrumAdding> threadedFragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
    Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion);

}  // namespace tessivane
