// CentroidingOperation - makes a new chromatogram "<name>-c" that holds a centroided copy of every
// MS1 and fragment spectrum of a run, with copies of its precursor selections, its serial links,
// its fragment spectrum count and a first map. The source is only read.
//
// Set the source and the progress window before queueing it; once it has finished read
// centroidedChromatogramID(), errors() and isCancelled(). The spectra are centroided in slices
// that run as sub-operations, each in its own child of the operation's context; the data points
// files are written on the operation's own output queue and made durable in bulk before each save
// that reaches the store. A run that is cancelled, times out or cannot save its first state is
// undone whole: the pending writes stop, and the new chromatogram with everything on it is deleted
// and that deletion saved, so that its data folder goes too.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/ErrorCodes.h"
#include "operations/SubOperationGroup.h"
#include "operations/WorkSlicing.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class CentroidedSpectrumMaker;
class Chromatogram;
struct CentroidingConditions;
struct CentroidingWorkObjects;
class DataFileBatch;
class FragmentSpectrum;
class ManagedObjectContext;
class ProgressManager;

class CentroidingOperation final : public Operation {
public:
  static constexpr std::size_t smallestSpectraPerSlice = 20;
  static constexpr std::size_t spectraPerBatch = 20;
  // Copies of centroided spectra a slice gathers before it writes them to the store in bulk: each
  // such insert first makes the files written so far durable, with one sync pass.
  static constexpr std::size_t copiesPerInsert = 200;
  static constexpr std::chrono::milliseconds pollPeriod{2000};
  static constexpr std::chrono::milliseconds phaseDeadline{3'600'000};

  static constexpr std::int64_t centroidingErrorCode = OperationsErrorCodes::code("spectrumNotCentroided");
  static constexpr std::int64_t precursorTargetErrorCode = OperationsErrorCodes::code("precursorTransferTarget");
  static constexpr std::int64_t precursorFetchErrorCode = OperationsErrorCodes::code("precursorTransferFetch");
  static constexpr std::int64_t precursorPermanentIDsErrorCode =
      OperationsErrorCodes::code("precursorTransferPermanentIDs");

  // One slice's share of a phase.
  struct Work {
    std::vector<ManagedObjectID> spectrumIDs;
    ManagedObjectID newChromatogramID;
    // MS1 slices are numbered from 0, fragment slices go on after the last MS1 slice.
    std::int64_t threadNumber = 0;
    std::string relativeSpectrumFolderPath;
    ManagedObjectContext* mainObjectContext = nullptr;  // the operation's own context
  };

  explicit CentroidingOperation(ProcessServices services);
  ~CentroidingOperation() override;

  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  // Shown, updated and closed by the operation; may be null; must outlive it.
  void setProgressManager(ProgressManager* manager) { progressManager_ = manager; }
  ProgressManager* progressManager() const { return progressManager_; }

  // The new chromatogram's permanent ID, from its first save on; none again after an abort.
  std::optional<ManagedObjectID> centroidedChromatogramID() const;
  // Source selection key (last path component of its object ID's URI) -> its copy's ID.
  std::map<std::string, ManagedObjectID> mappedPrecursors() const;

  std::vector<std::shared_ptr<Operation>> subOperations() const { return subOperations_.operations(); }
  void removeFinishedSubOperations() { subOperations_.removeFinished(); }
  // For tests: the deadline's clock, the poll period and the queue of the sub-operations.
  void setSubOperationTiming(SubOperationTiming timing) { subOperations_.setTiming(std::move(timing)); }
  void setSubOperationQueue(OperationQueue* queue) { subOperations_.setQueue(queue); }
  OperationQueue& outputOperationQueue() { return outputOperationQueue_; }

  // Closes the progress window first, then cancels the operation and its slices.
  void cancel() override;

  // The slice bodies.
  void centroidSpectra(const Work& work);
  void centroidFragmentSpectra(const Work& work);

  // Copies the source's precursor selections to the target in the source's context and fills
  // mappedPrecursors(); false with error 107, 108 or 110 in errors().
  bool mapPrecursorsFromChromatogramToChromatogram(Chromatogram* source, Chromatogram* target);

  // The slices of n spectra: k = min(threads, ceil(n / 20)) of ceil(n / k).
  static std::vector<WorkSlice> centroidingSlices(std::size_t n, std::size_t maximumNumberOfThreads);
  // The name of the copy of a run named name.
  static std::string centroidedChromatogramName(const std::optional<std::string>& name);
  // The info line after a slice's saved batch: the count read at the start of line plus 20.
  static std::string nextCentroidedInfoText(const std::string& line, bool fragments);

protected:
  void main() override;

private:
  struct Setup;
  bool setUp(ManagedObjectContext& context, Setup& setup);
  bool runPhase(ManagedObjectContext& context, const Setup& setup, const std::vector<ManagedObjectID>& ids,
                bool fragments);
  bool waitForSlices(ManagedObjectContext& context, const std::vector<std::shared_ptr<Operation>>& slices);
  void savePendingObjects(ManagedObjectContext& context);
  // Waits for the data points files written so far and makes them durable; false (and an error
  // recorded once) when one could not be written.
  bool makeFilesDurable();
  bool failedWrites() const;
  // Files made durable, then the operation's context saved into the main context and that one
  // saved, or only when it holds many changes; failures are logged.
  void saveThroughMainContext(ManagedObjectContext& context, bool onlyWhenMany);
  void finishRun(ManagedObjectContext& context, const Setup& setup);
  void generateMapForChromatogram(const ManagedObjectID& id);
  void abort();
  void centroidSlice(const Work& work, bool fragments);
  // Whether the spectrum got a counterpart in the copy.
  bool centroidOneSpectrum(Chromatogram& copy, const ManagedObjectID& id, bool fragments,
                           CentroidedSpectrumMaker& maker, const CentroidingConditions& conditions,
                           CentroidingWorkObjects& workObjects);
  // Writes a slice's gathered copies of centroided spectra to the store once their files are durable.
  void insertGatheredCopies(CentroidedSpectrumMaker& maker);
  void advanceInfoLine(bool fragments);

  ProcessServices services_;
  std::optional<ManagedObjectID> chromatogramID_;
  ProgressManager* progressManager_ = nullptr;
  SubOperationGroup subOperations_;
  OperationQueue outputOperationQueue_;
  std::unique_ptr<DataFileBatch> dataFiles_;
  // On the store, for the slices' writes in bulk; one for the run, so they take turns on one thread.
  std::unique_ptr<ManagedObjectContext> storeContext_;
  std::string createdDataFolder_;  // library-relative
  std::int64_t nextThreadNumber_ = 0;
  mutable std::mutex stateMutex_;
  std::optional<ManagedObjectID> centroidedChromatogramID_;
  std::map<std::string, ManagedObjectID> mappedPrecursors_;
  std::mutex infoLineMutex_;
  std::atomic<bool> writeFailed_{false};
};

}  // namespace tessivane
