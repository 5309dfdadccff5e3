// RunOperationRegistry - the operations on a run that stored code starts but that live in the
// operations layer: the characterisation of the chromatographic separation, the filling of
// intensity maps, the reconstruction of chromatograms, the summing of spectra, the quantification
// of an ion group's ions, the correlation of search data, the quantification of a protein
// container's peptides, the characterisation of a marker group's markers, the correlation of a
// marker fragment group with precursors and the conversion of identified peptides into markers. Each program registers
// them at start in the registry of its services (registerRunOperations), tests where they need them; stored code finds
// the registry through the store of its objects (of). Until then each lookup answers an Error that names the missing
// registration.
//
// Thread-safe: register before use; the registered functions are called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "numerics/peaks/PeakModelChromatogram.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/runs/MapDataFilling.h"
#include "stored/runs/SeparationCharacterization.h"

namespace tessivane {

class Chromatogram;
class ChromatogramReconstruction;
class DatabaseSearchDataCorrelation;
class FragmentPrecursorCorrelation;
class IonQuantification;
class ManagedObjectContext;
class MarkerMultipleSelectionChromatogramOperation;
class Operation;
class PeptideQuantification;
class SequenceToMarkerConversion;
class SpectrumAdding;
struct ChromatogramReconstructionRequest;
struct DatabaseSearchDataCorrelationRequest;
struct FragmentPrecursorCorrelationRequest;
struct IonQuantificationRequest;
struct MarkerCharacterizationRequest;
struct PeptideQuantificationRequest;
struct SequenceToMarkerConversionRequest;
struct SpectrumAddingRequest;

// Where the characterisation's reply runs: on the main thread, or on the operation's own thread
// before it finishes (for a caller that blocks a worker until the operation has finished).
enum class SeparationReplyThread { mainThread, operationThread };

class RunOperationRegistry {
public:
  // The result (nullopt: cancelled, or nothing to answer) or the error that ended the work.
  using SeparationReply = std::function<void(const Expected<std::optional<SeparationCharacterization>>&)>;
  // What to characterise (the chromatogram, used on its context's queue), whom to tell of its
  // progress and whom to answer, on which thread.
  struct SeparationRequest {
    Chromatogram& chromatogram;
    PeakModelChromatogram::ProgressUpdater progressUpdater;
    SeparationReply reply;
    SeparationReplyThread replyThread;
  };
  // Queues the characterisation of the request on the process's default queue and answers the
  // operation; null when it cannot be queued.
  using SeparationCharacterizer = std::function<std::shared_ptr<Operation>(SeparationRequest)>;
  // A new, unqueued fill operation for the job.
  using MapDataFiller = std::function<std::shared_ptr<MapDataFilling>(MapDataFillJob)>;
  // A new, unqueued chromatogram reconstruction for the request.
  using ChromatogramReconstructor =
      std::function<std::shared_ptr<ChromatogramReconstruction>(ChromatogramReconstructionRequest)>;
  // A new, unqueued summing of spectra for the request.
  using SpectrumAdder = std::function<std::shared_ptr<SpectrumAdding>(SpectrumAddingRequest)>;
  // A new, unqueued ion quantification of the request.
  using IonQuantifier = std::function<std::shared_ptr<IonQuantification>(IonQuantificationRequest)>;
  // A new, unqueued marker characterisation for the request.
  using MarkerCharacterizer =
      std::function<std::shared_ptr<MarkerMultipleSelectionChromatogramOperation>(MarkerCharacterizationRequest)>;
  // A new, unqueued correlation of search data with fragment spectra for the request.
  using SearchDataCorrelator =
      std::function<std::shared_ptr<DatabaseSearchDataCorrelation>(DatabaseSearchDataCorrelationRequest)>;
  // A new, unqueued fragment-precursor correlation for the request.
  using FragmentPrecursorCorrelator =
      std::function<std::shared_ptr<FragmentPrecursorCorrelation>(FragmentPrecursorCorrelationRequest)>;
  // A new, unqueued peptide quantification for the request.
  using PeptideQuantifier = std::function<std::shared_ptr<PeptideQuantification>(PeptideQuantificationRequest)>;
  // A new, unqueued conversion of identified peptides into markers for the request.
  using SequenceToMarkerConverter =
      std::function<std::shared_ptr<SequenceToMarkerConversion>(SequenceToMarkerConversionRequest)>;

  // The registry of the services lent to the store under context; when context is null or its store
  // has none lent, a registry that can be filled by no one, whose lookups answer an Error that says so.
  static const RunOperationRegistry& of(const ManagedObjectContext* context);

  RunOperationRegistry() = default;
  RunOperationRegistry(const RunOperationRegistry&) = delete;
  RunOperationRegistry& operator=(const RunOperationRegistry&) = delete;

  void registerSeparationCharacterizer(SeparationCharacterizer characterizer);
  void registerMapDataFiller(MapDataFiller filler);
  void registerChromatogramReconstructor(ChromatogramReconstructor reconstructor);
  void registerSpectrumAdder(SpectrumAdder adder);
  void registerIonQuantifier(IonQuantifier quantifier);
  void registerMarkerCharacterizer(MarkerCharacterizer characterizer);
  void registerSearchDataCorrelator(SearchDataCorrelator correlator);
  void registerFragmentPrecursorCorrelator(FragmentPrecursorCorrelator correlator);
  void registerPeptideQuantifier(PeptideQuantifier quantifier);
  void registerSequenceToMarkerConverter(SequenceToMarkerConverter converter);

  // Each lookup answers the new operation (characterizeSeparation: queued) or, when its maker was
  // never registered, an Error that names the maker and its register function. characterizeSeparation
  // answers a null operation when the registered maker could not queue it.
  Expected<std::shared_ptr<Operation>> characterizeSeparation(SeparationRequest request) const;
  Expected<std::shared_ptr<MapDataFilling>> mapDataFill(MapDataFillJob job) const;
  Expected<std::shared_ptr<ChromatogramReconstruction>> newChromatogramReconstruction(
      ChromatogramReconstructionRequest request) const;
  Expected<std::shared_ptr<SpectrumAdding>> newSpectrumAdding(SpectrumAddingRequest request) const;
  Expected<std::shared_ptr<IonQuantification>> ionQuantification(IonQuantificationRequest request) const;
  Expected<std::shared_ptr<MarkerMultipleSelectionChromatogramOperation>> markerCharacterization(
      MarkerCharacterizationRequest request) const;
  Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> databaseSearchDataCorrelation(
      DatabaseSearchDataCorrelationRequest request) const;
  Expected<std::shared_ptr<FragmentPrecursorCorrelation>> fragmentPrecursorCorrelation(
      FragmentPrecursorCorrelationRequest request) const;
  Expected<std::shared_ptr<PeptideQuantification>> peptideQuantification(PeptideQuantificationRequest request) const;
  Expected<std::shared_ptr<SequenceToMarkerConversion>> sequenceToMarkerConversion(
      SequenceToMarkerConversionRequest request) const;

private:
  struct Makers {
    SeparationCharacterizer characterizer;
    MapDataFiller filler;
    ChromatogramReconstructor reconstructor;
    SpectrumAdder adder;
    IonQuantifier ionQuantifier;
    MarkerCharacterizer markerCharacterizer;
    SearchDataCorrelator searchDataCorrelator;
    FragmentPrecursorCorrelator fragmentPrecursorCorrelator;
    PeptideQuantifier peptideQuantifier;
    SequenceToMarkerConverter sequenceToMarkerConverter;
  };
  enum class Lending { lent, noneLent };

  explicit RunOperationRegistry(Lending lending) : lending_(lending) {}

  // The maker in member, copied under the lock so that it runs outside it.
  template <typename Maker>
  Maker registeredMaker(Maker Makers::*member) const;
  template <typename Maker>
  void registerMaker(Maker Makers::*member, Maker maker);
  Error missingRegistration(std::string_view operation, std::string_view registerFunction) const;

  Lending lending_ = Lending::lent;
  mutable std::mutex mutex_;
  Makers makers_;
};

}  // namespace tessivane
