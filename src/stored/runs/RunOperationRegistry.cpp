// RunOperationRegistry - the run operations of the operations layer, as stored code starts them.
#include "stored/runs/RunOperationRegistry.h"

#include <fmt/format.h>

#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/extraction/ChromatogramReconstruction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/identifications/SequenceToMarkerConversion.h"
#include "stored/ions/IonQuantification.h"
#include "stored/markers/FragmentPrecursorCorrelation.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"

namespace tessivane {

// Turns requests from stored code into operations by calling makers that the program registered
// beforehand. The function of picks the registry: the one kept with the services lent to the
// context's store, or a shared empty one. Every register function moves its callable into one slot
// of makers_ through registerMaker, and every lookup copies its slot out through registeredMaker,
// both under mutex_. The lookup then hands the request to that copy, or answers
// missingRegistration when the slot is empty. Registration therefore has to come before the first
// lookup that needs it.
const RunOperationRegistry& RunOperationRegistry::of(const ManagedObjectContext* context) {
  static const RunOperationRegistry noneLent(Lending::noneLent);
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) return noneLent;
  // The delegate behind the services, which outlives them and every store they are lent to, keeps
  // the registry.
  return services->registry<RunOperationRegistry>();
}

// The pointer to member picks the slot and fixes the type, so one body serves all makers:
// &Makers::adder makes Maker a SpectrumAdder. A slot nobody filled comes back as an empty
// std::function, which the caller must test, since calling it would throw std::bad_function_call.
template <typename Maker>
Maker RunOperationRegistry::registeredMaker(Maker Makers::*member) const {
  std::lock_guard lock(mutex_);
  // The copy is complete before the lock is released, so a registration on another thread can't
  // change it halfway, and replacing the maker later doesn't disturb a call already under way.
  return makers_.*member;
}

// Maker is deduced from both arguments, so a callable of another slot's type does not compile.
// Registering a slot again replaces its earlier maker.
template <typename Maker>
void RunOperationRegistry::registerMaker(Maker Makers::*member, Maker maker) {
  std::lock_guard lock(mutex_);
  // The replaced callable is destroyed while the lock is held, and mutex_ is not recursive, so
  // nothing a maker captures may call this registry from its destructor.
  makers_.*member = std::move(maker);
}

// Both answers come from Error::notFound, so only the text tells the two causes apart. The
// operation has to read well after "No", as in "No summing of spectra is registered in this
// program". The name of the register function is a plain string at each lookup and must be changed
// by hand when that function is renamed.
Error RunOperationRegistry::missingRegistration(std::string_view operation, std::string_view registerFunction) const {
  // The shared empty registry is handed out as const, so naming a register function would not help
  // here; registerFunction stays out of this text.
  if (lending_ == Lending::noneLent)
    return Error::notFound(
        fmt::format("No {} can be started here: the store holds no services of its program, whose registry would "
                    "make it (a program lends them to every store it opens).",
                    operation));
  return Error::notFound(
      fmt::format("No {} is registered in this program: RunOperationRegistry::{} was not called "
                  "at its start.",
                  operation, registerFunction));
}

void RunOperationRegistry::registerSeparationCharacterizer(SeparationCharacterizer characterizer) {
  registerMaker(&Makers::characterizer, std::move(characterizer));
}

void RunOperationRegistry::registerMapDataFiller(MapDataFiller filler) {
  registerMaker(&Makers::filler, std::move(filler));
}

void RunOperationRegistry::registerChromatogramReconstructor(ChromatogramReconstructor reconstructor) {
  registerMaker(&Makers::reconstructor, std::move(reconstructor));
}

void RunOperationRegistry::registerSpectrumAdder(SpectrumAdder adder) {
  registerMaker(&Makers::adder, std::move(adder));
}

void RunOperationRegistry::registerIonQuantifier(IonQuantifier quantifier) {
  registerMaker(&Makers::ionQuantifier, std::move(quantifier));
}

void RunOperationRegistry::registerMarkerCharacterizer(MarkerCharacterizer characterizer) {
  registerMaker(&Makers::markerCharacterizer, std::move(characterizer));
}

void RunOperationRegistry::registerSearchDataCorrelator(SearchDataCorrelator correlator) {
  registerMaker(&Makers::searchDataCorrelator, std::move(correlator));
}

void RunOperationRegistry::registerFragmentPrecursorCorrelator(FragmentPrecursorCorrelator correlator) {
  registerMaker(&Makers::fragmentPrecursorCorrelator, std::move(correlator));
}

void RunOperationRegistry::registerPeptideQuantifier(PeptideQuantifier quantifier) {
  registerMaker(&Makers::peptideQuantifier, std::move(quantifier));
}

void RunOperationRegistry::registerSequenceToMarkerConverter(SequenceToMarkerConverter converter) {
  registerMaker(&Makers::sequenceToMarkerConverter, std::move(converter));
}

// The request holds its Chromatogram by reference, so moving the request on leaves the
// chromatogram where it is, and the caller must keep it alive for as long as the operation uses
// it.
Expected<std::shared_ptr<Operation>> RunOperationRegistry::characterizeSeparation(SeparationRequest request) const {
  const SeparationCharacterizer characterizer = registeredMaker(&Makers::characterizer);
  if (!characterizer)
    return unexpected(
        missingRegistration("characterisation of the chromatographic separation", "registerSeparationCharacterizer"));
  // A null pointer from the maker becomes a successful Expected holding null, so callers test for
  // the error first and then for null.
  return characterizer(std::move(request));
}

Expected<std::shared_ptr<MapDataFilling>> RunOperationRegistry::mapDataFill(MapDataFillJob job) const {
  const MapDataFiller filler = registeredMaker(&Makers::filler);
  if (!filler) return unexpected(missingRegistration("filling of chromatogram maps", "registerMapDataFiller"));
  // The lock is already released here, so a maker may itself look up another operation without a
  // deadlock.
  return filler(std::move(job));
}

// The header only forward declares this request type, as it does those of the lookups below;
// taking it by value needs the full definition from this file's includes.
Expected<std::shared_ptr<FragmentPrecursorCorrelation>> RunOperationRegistry::fragmentPrecursorCorrelation(
    FragmentPrecursorCorrelationRequest request) const {
  const FragmentPrecursorCorrelator correlator = registeredMaker(&Makers::fragmentPrecursorCorrelator);
  if (!correlator)
    return unexpected(
        missingRegistration("correlation of fragments with precursors", "registerFragmentPrecursorCorrelator"));
  return correlator(std::move(request));
}

Expected<std::shared_ptr<ChromatogramReconstruction>> RunOperationRegistry::newChromatogramReconstruction(
    ChromatogramReconstructionRequest request) const {
  const ChromatogramReconstructor maker = registeredMaker(&Makers::reconstructor);
  if (!maker)
    return unexpected(missingRegistration("chromatogram reconstruction", "registerChromatogramReconstructor"));
  return maker(std::move(request));
}

Expected<std::shared_ptr<SpectrumAdding>> RunOperationRegistry::newSpectrumAdding(SpectrumAddingRequest request) const {
  const SpectrumAdder maker = registeredMaker(&Makers::adder);
  if (!maker) return unexpected(missingRegistration("summing of spectra", "registerSpectrumAdder"));
  return maker(std::move(request));
}

Expected<std::shared_ptr<IonQuantification>> RunOperationRegistry::ionQuantification(
    IonQuantificationRequest request) const {
  const IonQuantifier maker = registeredMaker(&Makers::ionQuantifier);
  if (!maker) return unexpected(missingRegistration("ion quantification", "registerIonQuantifier"));
  return maker(std::move(request));
}

Expected<std::shared_ptr<MarkerMultipleSelectionChromatogramOperation>> RunOperationRegistry::markerCharacterization(
    MarkerCharacterizationRequest request) const {
  const MarkerCharacterizer maker = registeredMaker(&Makers::markerCharacterizer);
  // The request was taken by value, so a caller that moved it in does not get it back with this
  // error.
  if (!maker) return unexpected(missingRegistration("marker characterisation", "registerMarkerCharacterizer"));
  return maker(std::move(request));
}

Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> RunOperationRegistry::databaseSearchDataCorrelation(
    DatabaseSearchDataCorrelationRequest request) const {
  const SearchDataCorrelator maker = registeredMaker(&Makers::searchDataCorrelator);
  if (!maker) return unexpected(missingRegistration("correlation of search data", "registerSearchDataCorrelator"));
  return maker(std::move(request));
}

Expected<std::shared_ptr<PeptideQuantification>> RunOperationRegistry::peptideQuantification(
    PeptideQuantificationRequest request) const {
  const PeptideQuantifier maker = registeredMaker(&Makers::peptideQuantifier);
  if (!maker) return unexpected(missingRegistration("peptide quantification", "registerPeptideQuantifier"));
  return maker(std::move(request));
}

Expected<std::shared_ptr<SequenceToMarkerConversion>> RunOperationRegistry::sequenceToMarkerConversion(
    SequenceToMarkerConversionRequest request) const {
  const SequenceToMarkerConverter maker = registeredMaker(&Makers::sequenceToMarkerConverter);
  if (!maker)
    return unexpected(missingRegistration("conversion of peptides into markers", "registerSequenceToMarkerConverter"));
  return maker(std::move(request));
}

}  // namespace tessivane
