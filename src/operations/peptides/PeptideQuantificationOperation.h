// PeptideQuantificationOperation - quantifies the identified peptides of a search result, search
// group or protein group in one chromatogram, in every chromatogram of a chromatogram group, or in
// both, storing one IonVolume per peptide (with its reference partners related to it) in the
// container's IonVolumeGroup of that chromatogram, and then recomputes the container's protein
// quantities in those chromatograms.
//
// Search identifications are quantified when they are linked to a fragment spectrum, in order of
// elution time; protein group peptides when they carry a retention time and a charge, in order of
// retention time. A peptide that already has a volume in a chromatogram keeps it.
//
// The chromatograms are done one after the other, each in parallel slices of at least 50 peptides,
// each slice in its own context and in batches of 300 that are saved and then dropped from memory.
// The slices answer their volumes, which the operation adds to the group and saves once per
// chromatogram. A cancel closes the window at once; the slices stop after the peptide in hand, and
// nothing of the chromatogram in progress is stored, nor saved afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundations/ProcessServices.h"
#include "foundations/SliceWorkerShares.h"
#include "operations/ErrorCodes.h"
#include "operations/SubOperationGroup.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/PeptideQuantification.h"

namespace tessivane {

class Chromatogram;
class CorrelatedPeptideQuantification;
class ManagedObjectContext;

class PeptideQuantificationOperation : public PeptideQuantification {
public:
  static constexpr std::int64_t batchSaveErrorCode = OperationsErrorCodes::code("peptideQuantificationBatchNotSaved");
  static constexpr std::int64_t resultSaveErrorCode = OperationsErrorCodes::code("peptideQuantificationNotSaved");
  static constexpr std::size_t minimumSliceSize = 50;
  static constexpr std::size_t batchSize = 300;
  static constexpr std::string_view batchSaveErrorText =
      "Error when quantifying peptides. The store could not be saved.";
  static constexpr std::string_view resultSaveErrorText =
      "Error while quantifying peptides. The result could not be saved.";

  // The kinds of container, by their entity.
  enum class ContainerKind { searchResult, searchGroup, proteinGroup };

  // A slice's share of one chromatogram.
  struct Work {
    ManagedObjectContext* mainObjectContext = nullptr;  // the operation's context
    ManagedObjectID chromatogramID;
    std::vector<ManagedObjectID> peptideIDs;
    ManagedObjectID ionVolumeGroupID;
    // The peptides that already have a volume in the chromatogram.
    std::shared_ptr<const std::unordered_set<ManagedObjectID>> quantified;
  };

  // The progress manager is made by the program's progress window factory.
  PeptideQuantificationOperation(ProcessServices services, PeptideQuantificationRequest request);

  std::int64_t numberOfQuantifiedPeptides() const override { return numberOfQuantifiedPeptides_.load(); }
  // Peptides processed so far, over the slices; shown in the progress text.
  std::int64_t processedPeptides() const { return processedPeptides_.load(); }

  // Closes the progress window first, then cancels.
  void cancel() override;

  // The workers of one slice: the volumes it made, detached from its context (empty when it
  // cannot work).
  IonVolumeSet quantificationOfPeptideIDsInChromatogram(const Work& work);
  IonVolumeSet quantificationOfPeptidesInChromatogram(const Work& work);

  // The slice sizes of the last chromatogram quantified, in order.
  std::vector<std::size_t> sliceSizesOfLastChromatogram() const { return lastSliceSizes_; }
  // For tests: where the slices run (the process's default queue unless set).
  void setSubOperationQueue(OperationQueue* queue) { slices_.setQueue(queue); }

protected:
  void main() override;
  // Saves the operation's context or a slice's into its parent (tests make it fail).
  [[nodiscard]] virtual Expected<void> saveWorkingContext(ManagedObjectContext& context);

private:
  struct Preparation {
    std::vector<ManagedObjectID> chromatogramIDs;
    std::vector<ManagedObjectID> items;
    std::optional<ContainerKind> kind;
  };
  struct Round {
    ManagedObjectID chromatogramID;
    ManagedObjectID ionVolumeGroupID;
    std::shared_ptr<const std::unordered_set<ManagedObjectID>> quantified;
  };
  struct BatchProgress;

  Preparation prepare(ManagedObjectContext& context);
  std::optional<Round> prepareChromatogram(ManagedObjectContext& context, const ManagedObjectID& chromatogramID,
                                           ContainerKind kind);
  std::vector<IonVolumeSet> runSlices(ManagedObjectContext& context, const Round& round,
                                      const std::vector<ManagedObjectID>& items, ContainerKind kind);
  // Adds the volumes to the round's group and saves down to the store; answers how many were added.
  std::size_t storeIonVolumes(ManagedObjectContext& context, const Round& round,
                              const std::vector<IonVolumeSet>& volumes);
  void calculateProteinQuantities(ManagedObjectContext& context);
  void saveDownToStore(ManagedObjectContext& context);

  // The batches of one slice; each runs batch on the slice's context with the items of the batch.
  using BatchWorker = void (PeptideQuantificationOperation::*)(ManagedObjectContext&, const Work&,
                                                               std::span<const ManagedObjectID>, Chromatogram&,
                                                               CorrelatedPeptideQuantification&, BatchProgress&,
                                                               IonVolumeSet&);
  IonVolumeSet quantifyInBatches(const Work& work, BatchWorker batch);
  void quantifyIdentificationBatch(ManagedObjectContext& context, const Work& work,
                                   std::span<const ManagedObjectID> batch, Chromatogram& chromatogram,
                                   CorrelatedPeptideQuantification& quantification, BatchProgress& progress,
                                   IonVolumeSet& volumes);
  void quantifyGroupPeptideBatch(ManagedObjectContext& context, const Work& work,
                                 std::span<const ManagedObjectID> batch, Chromatogram& chromatogram,
                                 CorrelatedPeptideQuantification& quantification, BatchProgress& progress,
                                 IonVolumeSet& volumes);
  // One item's progress: the indicator moves; processed counts it towards the next report of 10.
  void advanceProgress(BatchProgress& progress, bool processed);
  void reportProcessed(BatchProgress& progress);

  std::atomic<std::int64_t> numberOfQuantifiedPeptides_{0};
  std::atomic<std::int64_t> processedPeptides_{0};
  std::vector<std::size_t> lastSliceSizes_;
  // The workers the reads of one item may use: the process's, shared among the slices still running.
  SliceWorkerShares readWorkers_;
  ProcessServices services_;
  SubOperationGroup slices_{SubOperationTiming{std::chrono::milliseconds(2000), std::nullopt, {}}};
};

}  // namespace tessivane
