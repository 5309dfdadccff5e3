// SpectrumAddingOperation - adds up the spectra of a retention time range of a run (its MS1
// spectra, or the fragment spectra of a precursor selection) on the m/z grid of the run's spectrum
// model and hands the summed spectrum to the display block on the main queue.
//
// Reads only. The spectra are added in batches of at most 25, each a sub-operation with a context
// of its own under the operation's, a private child of the main context, as many running at once as
// the process has workers. Each batch adds its spectra in turn at their grid indexes (into an
// array reused from batch to batch), and the batches' sums are added in batch order as they end,
// so the sum is the same bits whatever the number of threads. The files are read once and not
// kept. In fragment mode the grid is the run's fragment spectrum model, the grid the fragment
// points are stored on. Nothing is shown unless every batch was added whole: a batch that cannot
// read its spectra is an error of the operation, and so is the deadline of the wait passing (the
// unfinished batches are cancelled).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/GridIndexAccumulator.h"
#include "stored/extraction/SpectrumAdding.h"
#include "operations/SubOperationGroup.h"
#include "operations/WorkSlicing.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;
class SpectrumModel;

class SpectrumAddingOperation final : public SpectrumAdding {
public:
  static constexpr std::size_t spectraPerBatch = 25;
  static constexpr std::chrono::milliseconds batchDeadline{120'000};
  static constexpr std::chrono::milliseconds pollPeriod{250};

  // The batches of n spectra: one for up to 25, else ceil(n / 25) of ceil(n / batches) each.
  static std::vector<WorkSlice> batches(std::size_t spectra) {
    return workSlices(spectra, spectraPerBatch, unlimitedSlices);
  }
  // "spectrum-<n>", n = 50 x (start + length) rounded, halves away from zero.
  static std::string spectrumName(Interval timeRange);

  // One batch: its spectrum IDs, the length of the intensity array and the model of the grid (with
  // one, the spectra's files are read apart from the store).
  struct Work {
    ManagedObjectContext* parentObjectContext = nullptr;
    std::vector<ManagedObjectID> spectraIDs;
    std::size_t yArrayNumberOfPoints = 0;
    std::shared_ptr<const SpectrumModel> model{};
  };
  // The batch's spectra added in turn into accumulator (of the work's length, taken empty and left
  // empty) at their stored grid indices: the indexes that received intensity with their sums; an
  // error when a spectrum cannot be read. Stops early once cancelled.
  Expected<GridIndexSums> addSpectra(const Work& work, GridIndexAccumulator& accumulator);

  SpectrumAddingOperation(ProcessServices services, SpectrumAddingRequest request);

  // Cancels the batches, then the operation.
  void cancel() override;
  std::vector<std::shared_ptr<Operation>> subOperations() const { return subOperations_.operations(); }
  void removeFinishedSubOperations() { subOperations_.removeFinished(); }
  // For tests: the deadline's clock, the poll period and the queue of the batches.
  void setSubOperationTiming(SubOperationTiming timing) { subOperations_.setTiming(std::move(timing)); }
  void setSubOperationQueue(OperationQueue* queue) { subOperations_.setQueue(queue); }

protected:
  void main() override;

private:
  // What the operation's context finds: the IDs to add, the grid's model and the array length.
  struct Collected {
    std::vector<ManagedObjectID> ids;
    std::shared_ptr<const SpectrumModel> model;
    std::size_t arrayLength = 0;
  };
  std::optional<Collected> collect(ManagedObjectContext& context, Interval range);
  std::vector<ManagedObjectID> spectrumIDs(ManagedObjectContext& context, Chromatogram& run, Interval range);
  std::optional<std::vector<double>> sumOfBatches(ManagedObjectContext& context, const Collected& collected);
  void displayOnMainQueue(std::vector<double> mzValues, std::vector<double> intensities, Interval range);

  ProcessServices services_;
  SubOperationGroup subOperations_;
};

}  // namespace tessivane
