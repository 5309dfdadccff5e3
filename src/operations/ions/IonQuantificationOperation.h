// IonQuantificationOperation - quantifies the ions of an ion group in one chromatogram, in every
// chromatogram of a chromatogram group, or in both, storing one IonVolume per ion and chromatogram
// in the group's IonVolumeGroup of that chromatogram. Ions that already have a volume there are
// skipped, so a second run (or a second visit of one chromatogram) quantifies nothing.
//
// Linked to one chromatogram (no chromatogram group), each ion's elution time and m/z are first
// made precise twice within 4 peak widths and kept as its measured values. Quantified in the
// chromatograms of a group, the ions stay as they are: in the group's own chromatogram they are
// quantified where they stand, in the others at the time converted through the group's alignment
// and made precise within 14 peak widths.
//
// The chromatograms are done one after the other, each in parallel slices of at least 50 ions;
// each slice answers its quantities and measured values as plain values, from which the operation
// makes the volumes in its own context and saves once per chromatogram (the ion set is stored
// anew when measured values changed). A cancel stores nothing of the chromatogram in progress;
// earlier ones stay.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "foundations/ProcessServices.h"
#include "foundations/SliceWorkerShares.h"
#include "operations/ErrorCodes.h"
#include "operations/SubOperationGroup.h"
#include "platform/core/Uuid.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/IonQuantification.h"

namespace tessivane {

class Chromatogram;
class IonGroup;
class ManagedObjectContext;
struct MarquardtFit;

class IonQuantificationOperation final : public IonQuantification {
public:
  static constexpr std::int64_t saveErrorCode = OperationsErrorCodes::code("ionQuantificationNotSaved");
  static constexpr std::size_t minimumIonsPerSlice = 50;
  static constexpr std::size_t ionsPerBatch = 100;
  static constexpr std::int64_t refinementPeakWidths = 4;
  static constexpr std::int64_t transferPeakWidths = 14;

  // Where an ion stands: its nominal and measured m/z and elution time, by its id.
  struct IonPosition {
    Uuid id;
    double mzValue = 0;
    double mzMeasured = 0;
    double elutionTime = 0;
    double elutionTimeMeasured = 0;
    double mz() const { return mzMeasured != 0 ? mzMeasured : mzValue; }
    double retentionTime() const { return elutionTimeMeasured != 0 ? elutionTimeMeasured : elutionTime; }
  };

  // A slice's share of one chromatogram.
  struct Work {
    ManagedObjectContext* mainObjectContext = nullptr;  // the operation's own context
    ManagedObjectID chromatogramID;
    std::vector<IonPosition> ions;
    std::vector<std::size_t> places;  // each ion's place among the chromatogram's ions to quantify
    ManagedObjectID ionVolumeGroupID;
    ManagedObjectID ionGroupID;
    // The ion group's own chromatogram, which its ions' times are in; none: the one quantified.
    // Taken once, so that no slice loads the group (which reads all its ions).
    std::optional<ManagedObjectID> homeChromatogramID;
  };
  // The quantity of one ion (the ion by its place, as in Work::places) and where it was taken.
  struct IonQuantity {
    std::size_t place = 0;
    double value = 0;
    std::uint64_t type = 0;
    double mz = 0;
    double retentionTime = 0;
  };
  // What a slice found: a quantity per ion it reached and, linked to one chromatogram, the measured
  // values of those ions. Plain values, so that a slice leaves nothing behind in its thread's heap
  // for as long as the operation runs.
  struct SliceResult {
    std::vector<IonQuantity> quantities;
    std::vector<IonPosition> measured;
  };

  IonQuantificationOperation(ProcessServices services, IonQuantificationRequest request);

  std::int64_t numberOfQuantifiedIons() const override { return numberOfQuantifiedIons_.load(); }

  // Closes the progress window first, then cancels.
  void cancel() override;

  // The worker of one slice.
  SliceResult quantifyIonsInChromatogram(const Work& work);

  // For tests: where the slices run (the process's default queue unless set).
  void setSubOperationQueue(OperationQueue* queue) { slices_.setQueue(queue); }

protected:
  void main() override;

private:
  struct ChromatogramRound;
  std::vector<ManagedObjectID> chromatogramsToVisit(ManagedObjectContext& context) const;
  // false when the operation ends here.
  bool prepareChromatogram(ManagedObjectContext& context, const ManagedObjectID& chromatogramID,
                           ChromatogramRound& round);
  std::vector<SliceResult> runSlices(ChromatogramRound& round);
  // Applies what the slices found and saves; answers the number of volumes stored.
  std::size_t storeResults(ManagedObjectContext& context, const ChromatogramRound& round,
                           std::vector<SliceResult> results);
  // Adds the volumes to the group of round and stores the measured values in the ion set; false
  // when the context could not be saved.
  bool saveInOperationContext(ManagedObjectContext& context, const ChromatogramRound& round, IonVolumeSet volumes,
                              const std::map<Uuid, IonPosition>& measured);
  // Quantifies count ions of work from its first.
  void quantifyBatch(ManagedObjectContext& context, const Work& work, std::size_t first, std::size_t count,
                     MarquardtFit* workObjects, std::int64_t type, SliceResult& result, std::int64_t& counter);
  void advanceProgress(std::int64_t counter) const;

  ProcessServices services_;
  std::atomic<std::int64_t> numberOfQuantifiedIons_{0};
  SliceWorkerShares readWorkers_;
  SubOperationGroup slices_{SubOperationTiming{std::chrono::milliseconds(2000), std::nullopt, {}}};
};

}  // namespace tessivane
