// SequenceToMarkerOperation - the SequenceToMarkerConversion of this layer: turns the peptide
// identifications of a search result (DatabaseSearchResult) or of a search group
// (DatabaseSearchJoin) into the molecular markers of a marker group that the caller has just stored
// empty: one MarkerSet per identified protein (named
// by its description, deleted again when it gets no marker), one MolecularMarker per peptide whose
// most intense fragment spectrum confirms at least three of its fragment ions, and per marker a
// MarkerFragmentGroup with one MarkerFragment per confirmed m/z. The conversion type and the
// relative intensity threshold choose which fragment ions count (MarkerFragmentConfirmation).
//
// The proteins are cut into parallel slices of at least ten, each working in its own context in
// batches of twenty proteins that are saved into the operation's context, a child of the main
// context; while the slices run, that context is handed on to the main context whenever it holds
// more than a thousand changes, looked at after every batch a slice saves. The operation has two
// such contexts, and several slices save into one of them at a time: while one is handed on
// (written to the store on the main queue), the other takes the batches in, so that taking them
// in does not wait for the store. A context is handed on on its own queue, so that the other can be
// made ready for the store while the first is written and the main queue goes from one write to
// the next. At the end the group is named, given the counts of the members
// its saved batches added, and everything is saved down to the store.
//
// The caller makes the progress window, sets the operation up and queues it; it reads errors() and
// isCancelled() once the operation has finished. A cancel closes the progress window at once but
// does not stop a conversion under way: the caller discards the group of a cancelled run.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "numerics/XYPoint.h"
#include "operations/ErrorCodes.h"
#include "operations/SubOperationGroup.h"
#include "operations/markers/MarkerFragmentConfirmation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/identifications/SequenceToMarkerConversion.h"

namespace tessivane {

class FragmentSpectrum;
class ManagedObjectContext;
class MarkerSet;
class MolecularMarkerGroup;
class PeptideID;
class ProgressManager;
class ProteinID;
class SpectrumModel;

class SequenceToMarkerOperation final : public SequenceToMarkerConversion {
public:
  static constexpr std::int64_t noFragmentSpectrumModelErrorCode =
      OperationsErrorCodes::code("noFragmentSpectrumModel");
  static constexpr std::int64_t unknownResidueErrorCode = OperationsErrorCodes::code("unknownResidue");
  static constexpr std::int64_t finalSaveErrorCode = OperationsErrorCodes::code("markerConversionNotSaved");
  static constexpr std::int64_t batchSaveErrorCode = OperationsErrorCodes::code("markerConversionBatchNotSaved");
  static constexpr std::int64_t proteinFetchErrorCode = OperationsErrorCodes::code("proteinsNotFetched");
  static constexpr std::int64_t centroidingErrorCode = OperationsErrorCodes::code("spectrumNotCentroided");
  static constexpr std::string_view noFragmentSpectrumModelErrorText =
      "Error while generating a Molecular Marker Group from identified peptides. No fragment spectra for the "
      "identified peptides could be found.";
  static constexpr std::string_view unknownResidueErrorText =
      "Error when converting a peptide into a marker molecule. Undefined amino acid residue codes detected";
  static constexpr std::string_view finalSaveErrorText =
      "Error when generating a Molecular Marker Group. The store could not be saved.";
  static constexpr std::string_view batchSaveErrorText =
      "Error when generating Molecular Markers. The Markers could not be saved.";
  static constexpr std::string_view proteinFetchErrorText =
      "Error when trying to generate a molecular marker group from identified peptides. The identified proteins "
      "could not be retrieved.";
  static constexpr std::string_view centroidingErrorText = "Error when centroiding a fragment spectrum.";

  static constexpr std::size_t minimumProteinsPerSlice = 10;
  static constexpr std::size_t proteinsPerBatch = 20;
  // A slice's context is reset after a batch once it holds more objects than this.
  static constexpr std::size_t maximumObjectsKeptAsFaults = 20000;
  static constexpr std::size_t minimumConfirmedFragments = 3;
  static constexpr float centroidingIntensityThreshold = 5.0f;
  // The precursor's surroundings whose points are set to 0 before the confirmation.
  static constexpr double precursorBlankBelow = 0.5;
  static constexpr double precursorBlankAbove = 1.5;
  static constexpr std::int64_t progressTextPeriod = 5;
  static constexpr std::chrono::milliseconds pollPeriod{2000};

  // The operation's two contexts: the slices save each batch into the one that takes batches in.
  using OperationContexts = std::array<ManagedObjectContext*, 2>;

  // One slice's share: the proteins (ProteinID or ProteinIDJoined), in order.
  struct Work {
    OperationContexts operationContexts{};
    std::vector<ManagedObjectID> proteinIDs;
    std::shared_ptr<ProgressManager> progressManager;
    std::shared_ptr<const SpectrumModel> fragmentSpectrumModel;
  };

  // The members that batches added to the marker group.
  struct MemberCounts {
    std::int64_t markers = 0;
    std::int64_t fragments = 0;
    std::int64_t sets = 0;
  };

  // Type 1, no threshold, no errors.
  SequenceToMarkerOperation(ProcessServices services, SequenceToMarkerConversionRequest request);

  // Set by the run: the model of the fragment spectra of the search's runs.
  std::shared_ptr<const SpectrumModel> fragmentSpectrumModel() const;
  void setFragmentSpectrumModel(std::shared_ptr<const SpectrumModel> model);

  // Closes the progress window, then cancels; a run under way goes on to its end.
  void cancel() override;

  // One slice of proteins.
  void generateMarkerIons(const Work& work);

  // The precursor charge of a peptide of that mass whose fragment spectrum has its one precursor at
  // precursorMZ: round(mass / (precursorMZ - 1.0)), at most 100 (and at least -100); none when it
  // is no number.
  static std::optional<std::int64_t> precursorChargeOf(double peptideMass, double precursorMZ);
  // Sets the intensity of the points from precursorMZ - 0.5 to precursorMZ + 1.5 (both included)
  // to 0; the points around them keep theirs.
  static void blankPrecursorSurroundings(std::vector<XYPoint>& points, double precursorMZ);

  // The fragment confirmation with this operation's conversion type, threshold and fragment
  // spectrum model (none: nothing is confirmed).
  std::vector<double> generateMarkerFragmentValuesForFragmentIonsFromSpectralDataPointsConsideringPrecursorChargeAndPrecursorMZ(
      const TheoreticalFragmentIons& ions, std::span<const XYPoint> points, std::int64_t precursorCharge,
      double precursorMZ) const;

  // The slice sizes of the last run, in order.
  std::vector<std::size_t> sliceSizes() const { return sliceSizes_; }
  // When the last run's slices were started and when the last of them had ended (its hand-ons
  // included), for benchmarks; read once the operation has finished.
  std::chrono::steady_clock::time_point slicesStarted() const { return slicesStarted_; }
  std::chrono::steady_clock::time_point slicesEnded() const { return slicesFinished_; }
  // For tests: where the slices run (the process's default queue unless set) and how often the
  // operation looks at them.
  void setSubOperationQueue(OperationQueue* queue) { slices_.setQueue(queue); }
  void setPollPeriod(std::chrono::milliseconds period);

protected:
  void main() override;

private:
  struct Preparation;
  struct SliceTools;

  Preparation prepare(ManagedObjectContext& context, const ManagedObjectID& searchID, bool searchGroup);
  void runSlices(const OperationContexts& contexts, const std::vector<ManagedObjectID>& proteinIDs);
  void handOnWhileSlicesRun(const OperationContexts& contexts, const std::vector<std::shared_ptr<Operation>>& slices);
  void handOnWhenLarge(const OperationContexts& contexts, bool alternate);
  // Hands the context on on its own queue; the operation's thread goes on at once.
  void startHandOn(ManagedObjectContext& context, std::size_t index);
  void handOn(ManagedObjectContext& context);
  void waitForHandOns();
  void finish(const OperationContexts& contexts);
  // The final save of one of the operation's contexts; a failure is the final save's error.
  [[nodiscard]] bool saveThroughToStore(ManagedObjectContext& context);
  void closeProgressWindow();

  void convertSlice(const Work& work);
  void noteBatchSaved(const MemberCounts& added);
  void noteSliceEnded();

  static void forgetSavedBatch(ManagedObjectContext& context);
  void convertProteinBatch(ManagedObjectContext& context, std::span<const ManagedObjectID> batch, SliceTools& tools);
  // Answers whether a marker was made.
  bool convertPeptide(ManagedObjectContext& context, PeptideID& peptide, ProteinID& protein, MarkerSet& set,
                      SliceTools& tools);
  void insertMarker(ManagedObjectContext& context, PeptideID& peptide, ProteinID& protein, MarkerSet& set,
                    FragmentSpectrum& spectrum, double precursorMZ, const std::vector<double>& fragmentValues,
                    SliceTools& tools);

  mutable std::mutex modelMutex_;
  std::shared_ptr<const SpectrumModel> fragmentSpectrumModel_;

  std::vector<std::size_t> sliceSizes_;
  std::chrono::steady_clock::time_point slicesStarted_, slicesFinished_;
  // The index of the operation's context that the slices' next batches go to.
  std::atomic<std::size_t> takingContext_ = 0;
  // What the slices tell the operation waiting for them: each batch saved, and their end.
  std::mutex sliceNewsMutex_;
  std::condition_variable sliceNews_;
  std::size_t batchesSaved_ = 0;
  std::size_t slicesEnded_ = 0;
  std::size_t handOnsEnded_ = 0;
  // Which of the operation's contexts are being handed on.
  std::array<bool, 2> handingOn_{};
  MemberCounts savedMembers_;
  SubOperationGroup slices_{SubOperationTiming{pollPeriod, std::nullopt, {}}};
};

}  // namespace tessivane
