// ChargeStateDeterminationOperation - determines the charge state of every ion of an ion group from
// its isotope pattern in one chromatogram: for each ion it sums the MS1 spectra from the one before
// the ion's retention time to the one two after it, within 10 m/z of the ion, takes the ion's peak
// there and lets the chromatogram's peptide model find the charge of that peak.
//
// The ions, by ascending nominal m/z, are cut into parallel slices of at least 50; a slice only
// reads, and answers the charge states it found by ion id. The operation then sets them on the
// group's ions in its own context, stores the ion set anew and saves once; an ion without data
// keeps its charge state, one whose charge could not be determined gets 0. Slices still running an
// hour after the start are cancelled and awaited, and the run records a timeout error. A cancel
// closes the progress window and stores nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundations/Interval.h"
#include "foundations/ProcessServices.h"
#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "platform/core/Uuid.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "operations/SubOperationGroup.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;
class PeptideModel;
class PersistentStoreCoordinator;
class ProgressManager;

// What to determine: the charge states of the ion group's ions in the chromatogram, with the
// progress window to report to (null: to nobody).
struct ChargeStateDeterminationRequest {
  std::optional<ManagedObjectID> chromatogramID;
  std::optional<ManagedObjectID> ionGroupID;
  std::shared_ptr<ProgressManager> progressManager;
};
class Spectrum;
class SpectrumAccess;
struct FitWorkObjects;

class ChargeStateDeterminationOperation final : public Operation {
public:
  static constexpr std::size_t minimumIonsPerSlice = 50;
  static constexpr std::size_t ionsPerBatch = 50;
  static constexpr double mzWindowHalfWidth = 10.0;
  static constexpr double peakSearchPeakWidths = 2.0;
  static constexpr std::chrono::seconds sliceDeadline{3600};
  static constexpr std::chrono::milliseconds pollPeriod{2000};

  // Where an ion is looked for: its retention time and m/z (measured when set, else nominal).
  struct IonSpot {
    Uuid id;
    double retentionTime = 0;
    double mz = 0;
  };
  // A slice's share: positions ionsIndexRange of ions (the group's ions by ascending nominal m/z).
  struct Work {
    ManagedObjectContext* mainObjectContext = nullptr;  // the operation's own context
    ManagedObjectID chromatogramID;
    std::shared_ptr<const std::vector<IonSpot>> ions;
    IndexRange ionsIndexRange;
    // Set when nothing unsaved lies between the store and the slices: they read straight from it
    // instead of through the operation's and the main context, whose queues would serialise them.
    std::shared_ptr<PersistentStoreCoordinator> store;
  };
  // The charge states a slice determined, 0 where none was found.
  using ChargeStates = std::vector<std::pair<Uuid, std::int64_t>>;

  ChargeStateDeterminationOperation(ProcessServices services, ChargeStateDeterminationRequest request);

  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  const std::optional<ManagedObjectID>& ionGroupID() const { return ionGroupID_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }

  // The ions whose determined charge state reached the store; read once the operation has finished.
  std::uint64_t numberOfDeterminedChargeStates() const { return numberOfDeterminedChargeStates_.load(); }
  // The slices started and not yet removed.
  std::vector<std::shared_ptr<Operation>> subOperations() const { return subOperations_.operations(); }
  void removeFinishedSubOperations() { subOperations_.removeFinished(); }

  // Closes the progress window first, then cancels.
  void cancel() override;
  // Closes the sender's window (the progress window's cancel button sends it) and cancels.
  void abort(ProgressManager* sender);

  // The worker of one slice.
  ChargeStates chargeStateDeterminationInChromatogram(const Work& work);

  // The time range summed for an ion found in spectrum: from the start of the spectrum before it
  // to the end of the one two after it, each clipped at the run's ends; nullopt when the spectrum
  // is not one of the run's MS1 spectra. On the queue of the run's context.
  static std::optional<Interval> summingTimeRange(Chromatogram& run, const Spectrum& spectrum);
  // The position in data of the peak of an ion at mz: the first most intense point within
  // peakSearchPeakWidths peak widths of mz, or, with fewer than two points there, the point
  // closest to mz. Requires: data not empty.
  static std::size_t peakIndex(const SpectrumAccess& spectrum, std::span<const XYPoint> data, double mz,
                               double peakWidth);

  // For tests: where the slices run (the process's default queue unless set), and their timing.
  void setSubOperationQueue(OperationQueue* queue) { subOperations_.setQueue(queue); }
  void setSubOperationTiming(SubOperationTiming timing) { subOperations_.setTiming(std::move(timing)); }

protected:
  void main() override;

private:
  // The group's ions by ascending nominal m/z; empty without group.
  std::vector<IonSpot> ionSpots(ManagedObjectContext& context) const;
  std::vector<ChargeStates> runSlices(ManagedObjectContext& context, std::shared_ptr<const std::vector<IonSpot>> ions);
  // The store's coordinator when neither the main context nor context holds unsaved changes.
  std::shared_ptr<PersistentStoreCoordinator> storeForSlices(ManagedObjectContext& context) const;
  // Sets the charge states on the group's ions and saves; answers the nonzero ones stored.
  std::uint64_t storeChargeStates(ManagedObjectContext& context, const std::vector<ChargeStates>& found);
  // false when the slice is to stop (the operation was cancelled).
  bool determineBatch(Chromatogram& run, std::span<const IonSpot> batch, PeptideModel& peptideModel,
                      FitWorkObjects& workObjects, ChargeStates& found);

  std::optional<ManagedObjectID> chromatogramID_;
  std::optional<ManagedObjectID> ionGroupID_;
  std::shared_ptr<ProgressManager> progressManager_;
  std::atomic<std::uint64_t> numberOfDeterminedChargeStates_{0};
  ProcessServices services_;
  SubOperationGroup subOperations_{SubOperationTiming{pollPeriod, sliceDeadline, {}}};
};

}  // namespace tessivane
