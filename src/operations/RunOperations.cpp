// RunOperations - the run operations registered with the stored layer.
#include "operations/RunOperations.h"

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

void registerRunOperations() {
  RunOperationRegistry::registerSeparationCharacterizer(
      &characterizeChromatographicSeparationWithProgressUpdaterAndReply);
  RunOperationRegistry::registerMapDataFiller([](MapDataFillJob job) -> std::shared_ptr<MapDataFilling> {
    return std::make_shared<MapDataFillOperation>(std::move(job));
  });
  RunOperationRegistry::registerChromatogramReconstructor([]() -> std::shared_ptr<ChromatogramReconstruction> {
    return std::make_shared<ChromatogramReconstructionOperation>();
  });
  RunOperationRegistry::registerSpectrumAdder(
      []() -> std::shared_ptr<SpectrumAdding> { return std::make_shared<SpectrumAddingOperation>(); });
  RunOperationRegistry::registerSearchDataCorrelator([]() -> std::shared_ptr<DatabaseSearchDataCorrelation> {
    return std::make_shared<DatabaseSearchDataCorrelationOperation>();
  });
  RunOperationRegistry::registerIonQuantifier(
      []() -> std::shared_ptr<IonQuantification> { return std::make_shared<IonQuantificationOperation>(); });
  RunOperationRegistry::registerFragmentPrecursorCorrelator(
      [](const ManagedObjectID& fragmentGroupID, const std::set<ManagedObjectID>& chromatogramIDs,
         std::int64_t maxNumOfPrecursors) -> std::shared_ptr<FragmentPrecursorCorrelation> {
        return std::make_shared<FraChroCorrelationOperation>(fragmentGroupID, chromatogramIDs, maxNumOfPrecursors);
      });
  RunOperationRegistry::registerPeptideQuantifier(
      []() -> std::shared_ptr<PeptideQuantification> { return std::make_shared<PeptideQuantificationOperation>(); });
  RunOperationRegistry::registerMarkerCharacterizer(
      []() -> std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> {
        return std::make_shared<MarkerCharacterizationOperation>();
      });
  RunOperationRegistry::registerSequenceToMarkerConverter(
      []() -> std::shared_ptr<SequenceToMarkerConversion> { return std::make_shared<SequenceToMarkerOperation>(); });
}

}  // namespace tessivane
