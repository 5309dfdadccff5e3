// RunOperations - the run operations registered with the stored layer.
#include "operations/RunOperations.h"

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

void registerRunOperations(const ProcessServices& services) {
  RunOperationRegistry::registerSeparationCharacterizer(
      [services](Chromatogram& chromatogram, PeakModelChromatogram::ProgressUpdater progressUpdater,
                 RunOperationRegistry::SeparationReply reply, SeparationReplyThread replyThread) {
        return characterizeChromatographicSeparationWithProgressUpdaterAndReply(
            services, chromatogram, std::move(progressUpdater), std::move(reply), replyThread);
      });
  RunOperationRegistry::registerMapDataFiller([services](MapDataFillJob job) -> std::shared_ptr<MapDataFilling> {
    return std::make_shared<MapDataFillOperation>(services, std::move(job));
  });
  RunOperationRegistry::registerChromatogramReconstructor([services]() -> std::shared_ptr<ChromatogramReconstruction> {
    return std::make_shared<ChromatogramReconstructionOperation>(services);
  });
  RunOperationRegistry::registerSpectrumAdder(
      [services]() -> std::shared_ptr<SpectrumAdding> { return std::make_shared<SpectrumAddingOperation>(services); });
  RunOperationRegistry::registerSearchDataCorrelator([services]() -> std::shared_ptr<DatabaseSearchDataCorrelation> {
    return std::make_shared<DatabaseSearchDataCorrelationOperation>(services);
  });
  RunOperationRegistry::registerIonQuantifier([services]() -> std::shared_ptr<IonQuantification> {
    return std::make_shared<IonQuantificationOperation>(services);
  });
  RunOperationRegistry::registerFragmentPrecursorCorrelator(
      [services](const ManagedObjectID& fragmentGroupID, const std::set<ManagedObjectID>& chromatogramIDs,
                 std::int64_t maxNumOfPrecursors) -> std::shared_ptr<FragmentPrecursorCorrelation> {
        return std::make_shared<FraChroCorrelationOperation>(services, fragmentGroupID, chromatogramIDs,
                                                             maxNumOfPrecursors);
      });
  RunOperationRegistry::registerPeptideQuantifier([services]() -> std::shared_ptr<PeptideQuantification> {
    return std::make_shared<PeptideQuantificationOperation>(services);
  });
  RunOperationRegistry::registerMarkerCharacterizer(
      [services]() -> std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> {
        return std::make_shared<MarkerCharacterizationOperation>(services);
      });
  RunOperationRegistry::registerSequenceToMarkerConverter([services]() -> std::shared_ptr<SequenceToMarkerConversion> {
    return std::make_shared<SequenceToMarkerOperation>(services);
  });
}

}  // namespace tessivane
