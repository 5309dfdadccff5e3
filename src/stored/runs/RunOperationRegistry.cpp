// RunOperationRegistry - the run operations of the operations layer, as stored code starts them.
#include "stored/runs/RunOperationRegistry.h"

#include <fmt/format.h>

#include <mutex>
#include <string_view>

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

// The maker in member, copied under the lock so that it runs outside it.
template <typename Maker>
Maker registeredMaker(Maker RegisteredRunOperations::*member) {
  std::lock_guard lock(registered().mutex);
  return registered().*member;
}

template <typename Maker>
void registerMaker(Maker RegisteredRunOperations::*member, Maker maker) {
  std::lock_guard lock(registered().mutex);
  registered().*member = std::move(maker);
}

Error missingRegistration(std::string_view operation, std::string_view registerFunction) {
  return Error::notFound(
      fmt::format("No {} is registered in this program: RunOperationRegistry::{} was not called "
                  "at its start.",
                  operation, registerFunction));
}

}  // namespace

void RunOperationRegistry::registerSeparationCharacterizer(SeparationCharacterizer characterizer) {
  registerMaker(&RegisteredRunOperations::characterizer, std::move(characterizer));
}

void RunOperationRegistry::registerMapDataFiller(MapDataFiller filler) {
  registerMaker(&RegisteredRunOperations::filler, std::move(filler));
}

void RunOperationRegistry::registerChromatogramReconstructor(ChromatogramReconstructor reconstructor) {
  registerMaker(&RegisteredRunOperations::reconstructor, std::move(reconstructor));
}

void RunOperationRegistry::registerSpectrumAdder(SpectrumAdder adder) {
  registerMaker(&RegisteredRunOperations::adder, std::move(adder));
}

void RunOperationRegistry::registerIonQuantifier(IonQuantifier quantifier) {
  registerMaker(&RegisteredRunOperations::ionQuantifier, std::move(quantifier));
}

void RunOperationRegistry::registerMarkerCharacterizer(MarkerCharacterizer characterizer) {
  registerMaker(&RegisteredRunOperations::markerCharacterizer, std::move(characterizer));
}

void RunOperationRegistry::registerSearchDataCorrelator(SearchDataCorrelator correlator) {
  registerMaker(&RegisteredRunOperations::searchDataCorrelator, std::move(correlator));
}

void RunOperationRegistry::registerFragmentPrecursorCorrelator(FragmentPrecursorCorrelator correlator) {
  registerMaker(&RegisteredRunOperations::fragmentPrecursorCorrelator, std::move(correlator));
}

void RunOperationRegistry::registerPeptideQuantifier(PeptideQuantifier quantifier) {
  registerMaker(&RegisteredRunOperations::peptideQuantifier, std::move(quantifier));
}

void RunOperationRegistry::registerSequenceToMarkerConverter(SequenceToMarkerConverter converter) {
  registerMaker(&RegisteredRunOperations::sequenceToMarkerConverter, std::move(converter));
}

Expected<std::shared_ptr<Operation>> RunOperationRegistry::characterizeSeparation(
    Chromatogram& chromatogram, PeakModelChromatogram::ProgressUpdater progressUpdater, SeparationReply reply,
    SeparationReplyThread replyThread) {
  const SeparationCharacterizer characterizer = registeredMaker(&RegisteredRunOperations::characterizer);
  if (!characterizer)
    return unexpected(
        missingRegistration("characterisation of the chromatographic separation", "registerSeparationCharacterizer"));
  return characterizer(chromatogram, std::move(progressUpdater), std::move(reply), replyThread);
}

Expected<std::shared_ptr<MapDataFilling>> RunOperationRegistry::mapDataFill(MapDataFillJob job) {
  const MapDataFiller filler = registeredMaker(&RegisteredRunOperations::filler);
  if (!filler) return unexpected(missingRegistration("filling of chromatogram maps", "registerMapDataFiller"));
  return filler(std::move(job));
}

Expected<std::shared_ptr<FragmentPrecursorCorrelation>> RunOperationRegistry::fragmentPrecursorCorrelation(
    const ManagedObjectID& fragmentGroupID, const std::set<ManagedObjectID>& chromatogramIDs,
    std::int64_t maxNumOfPrecursors) {
  const FragmentPrecursorCorrelator correlator = registeredMaker(&RegisteredRunOperations::fragmentPrecursorCorrelator);
  if (!correlator)
    return unexpected(
        missingRegistration("correlation of fragments with precursors", "registerFragmentPrecursorCorrelator"));
  return correlator(fragmentGroupID, chromatogramIDs, maxNumOfPrecursors);
}

Expected<std::shared_ptr<ChromatogramReconstruction>> RunOperationRegistry::newChromatogramReconstruction() {
  const ChromatogramReconstructor maker = registeredMaker(&RegisteredRunOperations::reconstructor);
  if (!maker)
    return unexpected(missingRegistration("chromatogram reconstruction", "registerChromatogramReconstructor"));
  return maker();
}

Expected<std::shared_ptr<SpectrumAdding>> RunOperationRegistry::newSpectrumAdding() {
  const SpectrumAdder maker = registeredMaker(&RegisteredRunOperations::adder);
  if (!maker) return unexpected(missingRegistration("summing of spectra", "registerSpectrumAdder"));
  return maker();
}

Expected<std::shared_ptr<IonQuantification>> RunOperationRegistry::ionQuantification() {
  const IonQuantifier maker = registeredMaker(&RegisteredRunOperations::ionQuantifier);
  if (!maker) return unexpected(missingRegistration("ion quantification", "registerIonQuantifier"));
  return maker();
}

Expected<std::shared_ptr<MarkerMultipleSelectionChromatogramOperation>> RunOperationRegistry::markerCharacterization() {
  const MarkerCharacterizer maker = registeredMaker(&RegisteredRunOperations::markerCharacterizer);
  if (!maker) return unexpected(missingRegistration("marker characterisation", "registerMarkerCharacterizer"));
  return maker();
}

Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> RunOperationRegistry::databaseSearchDataCorrelation() {
  const SearchDataCorrelator maker = registeredMaker(&RegisteredRunOperations::searchDataCorrelator);
  if (!maker) return unexpected(missingRegistration("correlation of search data", "registerSearchDataCorrelator"));
  return maker();
}

Expected<std::shared_ptr<PeptideQuantification>> RunOperationRegistry::peptideQuantification() {
  const PeptideQuantifier maker = registeredMaker(&RegisteredRunOperations::peptideQuantifier);
  if (!maker) return unexpected(missingRegistration("peptide quantification", "registerPeptideQuantifier"));
  return maker();
}

Expected<std::shared_ptr<SequenceToMarkerConversion>> RunOperationRegistry::sequenceToMarkerConversion() {
  const SequenceToMarkerConverter maker = registeredMaker(&RegisteredRunOperations::sequenceToMarkerConverter);
  if (!maker)
    return unexpected(missingRegistration("conversion of peptides into markers", "registerSequenceToMarkerConverter"));
  return maker();
}

}  // namespace tessivane
