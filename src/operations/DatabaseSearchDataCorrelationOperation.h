// DatabaseSearchDataCorrelationOperation - links the peptide identifications of a search result or
// search group to the fragment spectra of one chromatogram, measures each linked peptide's
// retention time and m/z there and quantifies it into the search's ion volume group for the
// chromatogram.
//
// Up to four passes, each over the identifications still without fragment spectrum and the
// fragment spectra still without identification: retention time and m/z with the run's model
// tolerances, then with wider fixed ones (only when the search's retention times belong to the run:
// always for a search group, for a search result when the raw file names agree), then m/z alone,
// narrow and wide, for the identifications without elution time. Each pass runs in slices of at
// least ten identifications in parallel, each slice in its own context, saving every batch of 300
// on to the store; the operation stores the slices' ion volumes after each pass.
//
// Set the IDs and the progress manager before queueing it; read numberOfCorrelatedFragmentSpectra()
// and errors() once it has finished. A cancel closes the window; the slices stop after the
// identification in hand, an interrupted batch is not saved and no ion volumes are stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "operations/ErrorCodes.h"
#include "operations/FragmentSpectrumCandidates.h"
#include "operations/SubOperationGroup.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"

namespace tessivane {

class Chromatogram;
class CorrelatedPeptideQuantification;
class FragmentSpectrum;
class ManagedObjectContext;
class OperationQueue;
class PeptideID;

class DatabaseSearchDataCorrelationOperation final : public DatabaseSearchDataCorrelation {
public:
  static constexpr std::int64_t correlationErrorCode = OperationsErrorCodes::code("searchDataNotCorrelated");
  static constexpr std::size_t minimumSliceSize = 10;
  static constexpr std::size_t batchSize = 300;
  static constexpr int maximumSaveRoundsPerBatch = 3;
  static constexpr std::int64_t retentionTimePeakWidths = 6;
  static constexpr std::string_view correlationErrorText =
      "Error while correlating identified peptides with fragment spectra.";
  static constexpr std::string_view storingErrorText =
      "Error while correlating identified peptides with fragment spectra. The result could not be saved.";

  // One slice's share of a pass.
  struct Work {
    ManagedObjectContext* mainObjectContext = nullptr;  // the operation's context
    std::vector<ManagedObjectID> peptideIDs;
    std::shared_ptr<const FragmentSpectrumCandidateTable> fragmentSpectra;
    CorrelationAttributes attributes;
    std::optional<ManagedObjectID> ionVolumeGroupID;
  };
  // What a slice made: the ion volumes of its saved batches (detached from its context) and its
  // number of assignments. Empty when the slice could not work.
  struct SliceResult {
    IonVolumeSet ionVolumes;
    std::int64_t numberOfCorrelatedSpectra = 0;
  };

  std::int64_t numberOfCorrelatedFragmentSpectra() const override { return numberOfCorrelatedFragmentSpectra_.load(); }
  // Closes the progress window first, then cancels.
  void cancel() override;

  // One pass over the identifications and fragment spectra (both lists of IDs; the spectra are
  // ordered here) with the attributes; returns once every slice has ended and its ion volumes are
  // stored. Nothing for incomplete attributes or an empty list. Call from main().
  void launchChromatogramLinkingThreads(const std::vector<ManagedObjectID>& peptideIDs,
                                        const std::vector<ManagedObjectID>& fragmentSpectrumIDs,
                                        const CorrelationAttributes& attributes);
  // A slice: links and quantifies the identifications of work, batch by batch.
  SliceResult linkDatabaseSearchToChromatogram(const Work& work);
  // The precise retention time of the identification's peptide within 6 peak widths of time in the
  // chromatogram, read in the identification's context; none without either argument.
  std::optional<double> determineRetentionTimeOfPeptideID(PeptideID* identification, std::optional<double> time) const;

  DatabaseSearchDataCorrelationOperation(ProcessServices services, DatabaseSearchDataCorrelationRequest request);

  // The slices the last pass that ran was cut into (sizes in order).
  std::vector<std::size_t> sliceSizesOfLastPass() const;
  // For tests: where the slices run (the process's default queue unless set).
  void setSubOperationQueue(OperationQueue* queue) { slices_.setQueue(queue); }

protected:
  void main() override;

private:
  struct PassSelection {
    bool retentionTimesBelong = false;
    std::vector<ManagedObjectID> peptideIDs;
    std::vector<ManagedObjectID> fragmentSpectrumIDs;
    CorrelationAttributes attributes;
  };
  struct BatchState;

  PassSelection selectForTimeAndMZ();
  PassSelection selectForMZ();
  void runPass(const PassSelection& selection, std::string_view infoText);
  void saveAfterPass();
  std::optional<ManagedObjectID> ionVolumeGroupID();
  void storeIonVolumes(const ManagedObjectID& groupID, const IonVolumeSet& volumes);

  // One batch in the slice's context; true when it was saved into the operation's context.
  bool linkBatch(ManagedObjectContext& context, const Work& work, std::size_t first, std::size_t end,
                 CorrelatedPeptideQuantification& quantification, SliceResult& result);
  // Saves the batches the operation's context holds on through the main context to the store and
  // resets it, so that neither context gathers the whole pass; the ion volumes still wait for the
  // pass's end. Batches that keep arriving during the saves are left after a few rounds for the
  // save under way, the next batch's or the pass's. An error and a cancel when a save fails; true
  // when the batches were stored.
  bool saveBatchToStore(ManagedObjectContext& operationContext);
  // Links one identification and quantifies it; its volume goes to volumes.
  void linkIdentification(PeptideID& identification, Chromatogram& chromatogram, const Work& work,
                          CorrelatedPeptideQuantification& quantification, BatchState& batch);
  FragmentSpectrum* chooseFragmentSpectrum(PeptideID& identification, ManagedObjectContext& context,
                                           const Work& work) const;
  void reportProgress(std::int64_t sliceAssignments, std::int64_t numberOfReferences);

  std::atomic<std::int64_t> numberOfCorrelatedFragmentSpectra_{0};
  std::atomic<std::int64_t> indicatorValue_{0};
  ProcessServices services_;
  ManagedObjectContext* mainObjectContext_ = nullptr;
  std::vector<std::size_t> lastSliceSizes_;
  SubOperationGroup slices_{SubOperationTiming{std::chrono::milliseconds(1000), std::nullopt, {}}};
};

}  // namespace tessivane
