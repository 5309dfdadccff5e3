// RunOperations - the run operations registered with the stored layer.
#include "operations/RunOperations.h"

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "stored/runs/RunOperationRegistry.h"
#include "operations/ChromatogramReconstructionOperation.h"
#include "operations/ChromatographicSeparationCharacterization.h"
#include "operations/DatabaseSearchDataCorrelationOperation.h"
#include "operations/MapDataFillOperation.h"
#include "operations/SpectrumAddingOperation.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/ions/IonQuantificationOperation.h"
#include "operations/markers/MarkerCharacterizationOperation.h"
#include "operations/markers/SequenceToMarkerOperation.h"
#include "operations/peptides/PeptideQuantificationOperation.h"

namespace tessivane {

// Only stores makers; no operation is created until the stored layer asks for one. Each maker
// captures nothing but the delegate reference and calls delegate.services() at the time of the
// request, so the delegate must outlive every use of the registry.
void registerRunOperations(const ProcessServices& services) {
  RunOperationRegistry& registry = services.registry<RunOperationRegistry>();
  // The makers reach the services through their delegate: a copy of the services in a maker would
  // keep alive the registry that keeps the maker.
  ProcessDelegateProtocol& delegate = services.delegate();
  // Unlike the makers below, this one builds no operation object itself: it calls a function and
  // passes on what that returns.
  registry.registerSeparationCharacterizer(
      [&delegate](RunOperationRegistry::SeparationRequest request) {
        // Progress updater and reply are moved out of the request, which the lambda owns by value.
        // Each argument uses a different member, so the order in which the compiler evaluates them
        // does not matter.
        return characterizeChromatographicSeparationWithProgressUpdaterAndReply(
            delegate.services(), request.chromatogram, std::move(request.progressUpdater), std::move(request.reply),
            request.replyThread);
      });
  // The pattern of the makers that follow: the request arrives by value, is moved into a new
  // operation, and the operation is returned as a shared pointer to the interface type. The stored
  // layer can thus use it without knowing the class from this layer.
  registry.registerMapDataFiller([&delegate](MapDataFillJob job) -> std::shared_ptr<MapDataFilling> {
    return std::make_shared<MapDataFillOperation>(delegate.services(), std::move(job));
  });
  registry.registerChromatogramReconstructor(
      [&delegate](ChromatogramReconstructionRequest request) -> std::shared_ptr<ChromatogramReconstruction> {
        return std::make_shared<ChromatogramReconstructionOperation>(delegate.services(), std::move(request));
      });
  registry.registerSpectrumAdder([&delegate](SpectrumAddingRequest request) -> std::shared_ptr<SpectrumAdding> {
    return std::make_shared<SpectrumAddingOperation>(delegate.services(), std::move(request));
  });
  registry.registerSearchDataCorrelator(
      [&delegate](DatabaseSearchDataCorrelationRequest request) -> std::shared_ptr<DatabaseSearchDataCorrelation> {
        return std::make_shared<DatabaseSearchDataCorrelationOperation>(delegate.services(), std::move(request));
      });
  registry.registerIonQuantifier([&delegate](IonQuantificationRequest request) -> std::shared_ptr<IonQuantification> {
    return std::make_shared<IonQuantificationOperation>(delegate.services(), std::move(request));
  });
  // The registry's name for this task and the class differ: a request for a fragment-precursor
  // correlation is served by FraChroCorrelationOperation.
  registry.registerFragmentPrecursorCorrelator(
      [&delegate](FragmentPrecursorCorrelationRequest request) -> std::shared_ptr<FragmentPrecursorCorrelation> {
        return std::make_shared<FraChroCorrelationOperation>(delegate.services(), std::move(request));
      });
  registry.registerPeptideQuantifier(
      [&delegate](PeptideQuantificationRequest request) -> std::shared_ptr<PeptideQuantification> {
        return std::make_shared<PeptideQuantificationOperation>(delegate.services(), std::move(request));
      });
  // Separate from the converter registered next: this maker takes a request to characterize
  // markers, the other one a request to turn sequences into markers.
  registry.registerMarkerCharacterizer(
      [&delegate](MarkerCharacterizationRequest request) -> std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> {
        return std::make_shared<MarkerCharacterizationOperation>(delegate.services(), std::move(request));
      });
  registry.registerSequenceToMarkerConverter(
      [&delegate](SequenceToMarkerConversionRequest request) -> std::shared_ptr<SequenceToMarkerConversion> {
        return std::make_shared<SequenceToMarkerOperation>(delegate.services(), std::move(request));
      });
}

}  // namespace tessivane
