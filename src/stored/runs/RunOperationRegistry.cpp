// RunOperationRegistry - the run operations of the operations layer, as stored code starts them.
#include "stored/runs/RunOperationRegistry.h"

#include <mutex>

#include "stored/extraction/ChromatogramReconstruction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "stored/ions/IonQuantification.h"
#include "stored/markers/FragmentPrecursorCorrelation.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"

namespace tessivane {
namespace {

struct RegisteredRunOperations {
  std::mutex mutex;
  RunOperationRegistry::SeparationCharacterizer characterizer;
  RunOperationRegistry::MapDataFiller filler;
  RunOperationRegistry::ChromatogramReconstructor reconstructor;
  RunOperationRegistry::SpectrumAdder adder;
  RunOperationRegistry::IonQuantifier ionQuantifier;
  RunOperationRegistry::MarkerCharacterizer markerCharacterizer;
  RunOperationRegistry::SearchDataCorrelator searchDataCorrelator;
  RunOperationRegistry::FragmentPrecursorCorrelator fragmentPrecursorCorrelator;
  RunOperationRegistry::PeptideQuantifier peptideQuantifier;
  RunOperationRegistry::SequenceToMarkerConverter sequenceToMarkerConverter;
};

RegisteredRunOperations& registered() {
  static RegisteredRunOperations operations;
  return operations;
}

}  // namespace

void RunOperationRegistry::registerSeparationCharacterizer(SeparationCharacterizer characterizer) {
  std::lock_guard lock(registered().mutex);
  registered().characterizer = std::move(characterizer);
}

void RunOperationRegistry::registerMapDataFiller(MapDataFiller filler) {
  std::lock_guard lock(registered().mutex);
  registered().filler = std::move(filler);
}

void RunOperationRegistry::registerChromatogramReconstructor(ChromatogramReconstructor reconstructor) {
  std::lock_guard lock(registered().mutex);
  registered().reconstructor = std::move(reconstructor);
}

std::shared_ptr<ChromatogramReconstruction> RunOperationRegistry::newChromatogramReconstruction() {
  ChromatogramReconstructor reconstructor;
  {
    std::lock_guard lock(registered().mutex);
    reconstructor = registered().reconstructor;
  }
  return reconstructor ? reconstructor() : nullptr;
}

void RunOperationRegistry::registerSpectrumAdder(SpectrumAdder adder) {
  std::lock_guard lock(registered().mutex);
  registered().adder = std::move(adder);
}

std::shared_ptr<SpectrumAdding> RunOperationRegistry::newSpectrumAdding() {
  SpectrumAdder adder;
  {
    std::lock_guard lock(registered().mutex);
    adder = registered().adder;
  }
  return adder ? adder() : nullptr;
}

void RunOperationRegistry::registerIonQuantifier(IonQuantifier quantifier) {
  std::lock_guard lock(registered().mutex);
  registered().ionQuantifier = std::move(quantifier);
}

std::shared_ptr<Operation> RunOperationRegistry::characterizeSeparation(
    Chromatogram& chromatogram, PeakModelChromatogram::ProgressUpdater progressUpdater, SeparationReply reply,
    SeparationReplyThread replyThread) {
  SeparationCharacterizer characterizer;
  {
    std::lock_guard lock(registered().mutex);
    characterizer = registered().characterizer;
  }
  if (!characterizer) return nullptr;
  return characterizer(chromatogram, std::move(progressUpdater), std::move(reply), replyThread);
}

std::shared_ptr<MapDataFilling> RunOperationRegistry::mapDataFill(MapDataFillJob job) {
  MapDataFiller filler;
  {
    std::lock_guard lock(registered().mutex);
    filler = registered().filler;
  }
  if (!filler) return nullptr;
  return filler(std::move(job));
}

std::shared_ptr<IonQuantification> RunOperationRegistry::ionQuantification() {
  IonQuantifier quantifier;
  {
    std::lock_guard lock(registered().mutex);
    quantifier = registered().ionQuantifier;
  }
  return quantifier ? quantifier() : nullptr;
}

void RunOperationRegistry::registerMarkerCharacterizer(MarkerCharacterizer characterizer) {
  std::lock_guard lock(registered().mutex);
  registered().markerCharacterizer = std::move(characterizer);
}

std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> RunOperationRegistry::markerCharacterization() {
  MarkerCharacterizer characterizer;
  {
    std::lock_guard lock(registered().mutex);
    characterizer = registered().markerCharacterizer;
  }
  return characterizer ? characterizer() : nullptr;
}

void RunOperationRegistry::registerSearchDataCorrelator(SearchDataCorrelator correlator) {
  std::lock_guard lock(registered().mutex);
  registered().searchDataCorrelator = std::move(correlator);
}

std::shared_ptr<DatabaseSearchDataCorrelation> RunOperationRegistry::databaseSearchDataCorrelation() {
  SearchDataCorrelator correlator;
  {
    std::lock_guard lock(registered().mutex);
    correlator = registered().searchDataCorrelator;
  }
  return correlator ? correlator() : nullptr;
}

void RunOperationRegistry::registerFragmentPrecursorCorrelator(FragmentPrecursorCorrelator correlator) {
  std::lock_guard lock(registered().mutex);
  registered().fragmentPrecursorCorrelator = std::move(correlator);
}

std::shared_ptr<FragmentPrecursorCorrelation> RunOperationRegistry::fragmentPrecursorCorrelation(
    const ManagedObjectID& fragmentGroupID, const std::set<ManagedObjectID>& chromatogramIDs,
    std::int64_t maxNumOfPrecursors) {
  FragmentPrecursorCorrelator correlator;
  {
    std::lock_guard lock(registered().mutex);
    correlator = registered().fragmentPrecursorCorrelator;
  }
  return correlator ? correlator(fragmentGroupID, chromatogramIDs, maxNumOfPrecursors) : nullptr;
}

void RunOperationRegistry::registerPeptideQuantifier(PeptideQuantifier quantifier) {
  std::lock_guard lock(registered().mutex);
  registered().peptideQuantifier = std::move(quantifier);
}

std::shared_ptr<PeptideQuantification> RunOperationRegistry::peptideQuantification() {
  PeptideQuantifier quantifier;
  {
    std::lock_guard lock(registered().mutex);
    quantifier = registered().peptideQuantifier;
  }
  return quantifier ? quantifier() : nullptr;
}

void RunOperationRegistry::registerSequenceToMarkerConverter(SequenceToMarkerConverter converter) {
  std::lock_guard lock(registered().mutex);
  registered().sequenceToMarkerConverter = std::move(converter);
}

std::shared_ptr<SequenceToMarkerConversion> RunOperationRegistry::sequenceToMarkerConversion() {
  SequenceToMarkerConverter converter;
  {
    std::lock_guard lock(registered().mutex);
    converter = registered().sequenceToMarkerConverter;
  }
  return converter ? converter() : nullptr;
}

}  // namespace tessivane
