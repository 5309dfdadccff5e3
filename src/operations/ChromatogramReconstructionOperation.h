// ChromatogramReconstructionOperation - rebuilds a chromatogram trace of a stored run from its
// spectra over a time range and hands the points to the display block after each of several
// passes: the spectra are cut into slices, the first pass takes every k-th spectrum of each slice,
// each further pass the next ones between, and the last completes the trace.
//
// Three kinds of trace: the summed intensity of one m/z window per MS1 spectrum; for several
// windows, the smallest of their sums scaled by their relative intensities (0 as soon as one falls
// to 1.0 or below); and either of them over the fragment spectra of one precursor selection of a
// run with parallel fragmentation.
//
// Reads only: the operation's context, a private child of the main context, is never saved. The
// slices run as sub-operations, each in a private child context of the operation's. A slice that
// has not finished at a pass's deadline is cancelled, its points are left out of the trace and an
// error is recorded; later passes go on. A slice whose spectra cannot be read ends the
// reconstruction with an error, without a further display.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "foundations/ProcessServices.h"
#include "numerics/XYPoint.h"
#include "stored/extraction/ChromatogramReconstruction.h"
#include "stored/extraction/RunSpectraReader.h"
#include "operations/SubOperationGroup.h"
#include "operations/WorkSlicing.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;
class SpectrumModel;

class ChromatogramReconstructionOperation final : public ChromatogramReconstruction {
public:
  static constexpr std::size_t smallestSpectraPerSlice = 10;
  static constexpr std::size_t spectraPerPass = 150;
  static constexpr double defaultSpectralDeltaXMin = 1.0 / 60.0;
  static constexpr double openTimeRangeMargin = 0.5;
  static constexpr std::chrono::milliseconds passDeadline{120'000};
  static constexpr std::chrono::milliseconds pollPeriod{250};

  // The slices of n spectra and the number of passes over them.
  struct Plan {
    std::vector<WorkSlice> slices;
    std::size_t passes = 0;
  };
  static Plan reconstructionPlan(std::size_t spectra, std::size_t maximumNumberOfThreads);
  // The deltaXMin handed with pass (from 0) of passes: the spacing in the last, passes x 1.8 x
  // the spacing before it.
  static double displayedDeltaXMin(std::size_t pass, std::size_t passes, std::optional<double> spectralDeltaXMin);

  // What a plain MS1 spectrum's row tells: its file and its start time.
  struct SpectrumRow {
    StoredSpectrumFile file;
    double startTime = 0.0;
  };

  // One sub-operation's work: its slice of the spectrum IDs (in time order), the pass and the
  // number of passes, and the windows.
  struct Work {
    ManagedObjectContext* parentObjectContext = nullptr;
    std::vector<ManagedObjectID> spectraIDs;
    std::size_t pass = 0;
    std::size_t passes = 1;
    MzRangeList xRanges;
    // The run's model, when every MS1 spectrum of the work is described by it (it has an axis
    // model); none: each spectrum's own.
    std::shared_ptr<const SpectrumModel> runModel;
    // With the run's model, what the store's rows tell of the spectra, beside spectraIDs: their
    // files are read without making their objects. A spectrum without row is read through its
    // object, as are all when the rows are not given.
    std::vector<std::optional<SpectrumRow>> rows;
  };
  // The points of the work's spectra of its pass (x: start time, y: the window's sum, or the rule
  // of several windows); an error when a spectrum cannot be read. Stops early, with the points so
  // far, once the operation is cancelled.
  Expected<std::vector<XYPoint>> partialChromatogramGeneration(const Work& work);
  Expected<std::vector<XYPoint>> partialMultipleLocationChromatogramGeneration(const Work& work);

  ChromatogramReconstructionOperation(ProcessServices services, ChromatogramReconstructionRequest request);

  // Cancels the sub-operations, then the operation.
  void cancel() override;
  std::vector<std::shared_ptr<Operation>> subOperations() const { return subOperations_.operations(); }
  void removeFinishedSubOperations() { subOperations_.removeFinished(); }
  // For tests: the deadline's clock, the poll period and the queue of the sub-operations.
  void setSubOperationTiming(SubOperationTiming timing) { subOperations_.setTiming(std::move(timing)); }
  void setSubOperationQueue(OperationQueue* queue) { subOperations_.setQueue(queue); }

protected:
  void main() override;

private:
  struct Spectra {
    std::vector<ManagedObjectID> ids;
    bool found = false;
    std::shared_ptr<const SpectrumModel> runModel;  // see Work::runModel
    std::vector<std::optional<SpectrumRow>> rows;   // see Work::rows
  };
  Spectra checkedSpectra(ManagedObjectContext& context);
  std::vector<ManagedObjectID> spectrumIDs(Chromatogram& run, Interval range);
  void failCheck(std::int64_t code, std::string message);
  void reconstructInPasses(ManagedObjectContext& context, const Spectra& spectra);
  Expected<std::vector<XYPoint>> partialGeneration(const Work& work, bool multipleLocations);

  ProcessServices services_;
  SubOperationGroup subOperations_;
};

}  // namespace tessivane
